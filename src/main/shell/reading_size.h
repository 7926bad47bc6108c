#pragma once
#include <string>

struct Shell;

// The four reading sizes are 1.0, 1.25, 1.5 and 1.75; any other scale (one given on the
// command line, even not-a-number) lands on one of them at the first change.
float reading_size_smaller(float scale);
float reading_size_larger(float scale);
float reading_size_cycle(float scale);

// L1/R1 on the page screen: the new scale, the page laid out again at the same relative scroll
// position, and the toast with the new size.
void change_reading_size(Shell& shell, float scale);

// "125" for 1.25: the scale as a whole percentage.
std::string reading_size_percent(float scale);
