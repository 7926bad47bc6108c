#pragma once
#include <string>
#include <string_view>

#include "main/channel.h"
#include "main/update_event.h"

// Thread body: runs the update check and sends one UpdateChecked or UpdateCheckFailed.
void update_check_worker(Sender<UpdateEvent> sender);

// Thread body: downloads the package and installs it into the app folder, sending the
// installer's Progress stages, then UpdateDone or UpdateFailed.
void update_install_worker(std::string url, std::string version, Sender<UpdateEvent> sender);

// The installer thread's entry point: calls update_install_worker with the same arguments.
void update_install_entry(std::string url, std::string version, Sender<UpdateEvent> sender);

// The app folder joined with a relative name.
std::string app_dir_join(std::string_view name);
