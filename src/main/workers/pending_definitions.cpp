// TEMPORARY: stand-ins so this branch links until the real definitions of these declarations
// are merged in from their own branches. Delete each one as soon as the real one arrives.
// Nothing may rely on what these do.
#include "main/workers/download_worker.h"
#include "main/workers/update_workers.h"
#include "web_engine/sources/download_preparation.h"

bool is_downloadable_url(std::string_view) { return false; }
void prepare_download(std::optional<DownloadRequest>&, std::string_view) {}
void download_worker(std::string, std::string, std::uint64_t id, Sender<DownloadEvent> sender) {
    sender.send(DownloadFinished{{}, std::string("not built"), id, false});
}
void update_check_worker(Sender<UpdateEvent> sender) { sender.send(UpdateCheckFailed{"not built"}); }
void update_install_entry(std::string, std::string, Sender<UpdateEvent> sender) {
    sender.send(UpdateFailed{"not built"});
}
