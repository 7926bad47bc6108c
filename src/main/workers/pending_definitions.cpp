// TEMPORARY: stand-ins so this branch links until the real definitions of these declarations
// are merged in from their own branches. Delete each one as soon as the real one arrives.
// Nothing may rely on what these do.
#include "main/input_reader.h"
#include "main/workers/download_worker.h"
#include "main/workers/headline_worker.h"
#include "main/workers/image_fetch_worker.h"
#include "main/workers/update_workers.h"
#include "web_engine/sources/download_preparation.h"

bool is_downloadable_url(std::string_view) { return false; }
void prepare_download(std::optional<DownloadRequest>&, std::string_view) {}
void input_reader(Sender<Button>, std::shared_ptr<InputState>, std::size_t, std::string) {}
void image_fetch_worker(std::string, std::size_t block_index, std::string page_url, Sender<ImageResult> sender) {
    sender.send(ImageResult{block_index, std::nullopt, std::move(page_url)});
}
void headline_worker(Sender<std::vector<NewsItem>>) {}
void download_worker(std::string, std::string, std::uint64_t id, Sender<DownloadEvent> sender) {
    sender.send(DownloadFinished{{}, std::string("not built"), id, false});
}
void update_check_worker(Sender<UpdateEvent> sender) { sender.send(UpdateCheckFailed{"not built"}); }
void update_install_entry(std::string, std::string, Sender<UpdateEvent> sender) {
    sender.send(UpdateFailed{"not built"});
}
