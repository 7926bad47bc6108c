/*
 * Creates the four channels and splits their ends: every receiver and the image, download and
 * update senders go to the frame loop, and the headline sender goes apart to its one worker.
 */
#include "main/shell/worker_channels.h"

NewChannels make_worker_channels() {
    auto [image_sender, images] = make_channel<ImageResult>();
    auto [download_sender, downloads] = make_channel<DownloadEvent>();
    auto [update_sender, updates] = make_channel<UpdateEvent>();
    auto [headline_sender, headlines] = make_channel<std::vector<NewsItem>>();
    // The positional initialisation must follow the field order of WorkerChannels.
    return NewChannels{WorkerChannels{std::move(images), std::move(downloads), std::move(updates),
                                      std::move(headlines), std::move(image_sender),
                                      std::move(download_sender), std::move(update_sender)},
                       std::move(headline_sender)};
}
