#pragma once
#include <vector>

#include "main/channel.h"
#include "main/download_entry.h"
#include "main/update_event.h"
#include "main/workers/image_fetch_worker.h"
#include "web_engine/sources/news_item.h"

// The frame loop's ends of the worker channels. It keeps a sender of the image, download and
// update channels for the whole run and hands each started worker a copy, so those channels
// never close while the loop runs.
struct WorkerChannels {
    Receiver<ImageResult> images;
    Receiver<DownloadEvent> downloads;
    Receiver<UpdateEvent> updates;
    Receiver<std::vector<NewsItem>> headlines;
    Sender<ImageResult> image_sender;
    Sender<DownloadEvent> download_sender;
    Sender<UpdateEvent> update_sender;
};

// The four channels, created in this order: image results, download events, update events,
// headlines. The headline sender is returned apart: it goes to the one headline worker.
struct NewChannels {
    WorkerChannels loop;
    Sender<std::vector<NewsItem>> headline_sender;
};
NewChannels make_worker_channels();
