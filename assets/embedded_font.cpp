#include "embedded_font.h"

// .incbin keeps the 400 KB font out of the compiler's hands; the section note keeps the stack
// non-executable.
asm(R"(
    .section .rodata.nimbra_font, "a"
    .balign 16
    .global nimbra_font_start
nimbra_font_start:
    .incbin ")" NIMBRA_FONT_FILE R"("
    .global nimbra_font_end
nimbra_font_end:
    .byte 0
    .previous
)");

extern "C" const std::uint8_t nimbra_font_start[];
extern "C" const std::uint8_t nimbra_font_end[];

std::span<const std::uint8_t> embedded_font() {
    return {nimbra_font_start, static_cast<std::size_t>(nimbra_font_end - nimbra_font_start)};
}
