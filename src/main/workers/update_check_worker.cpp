/*
 * Runs check_update once and sends either its value or its error text as one event.
 */
#include "main/workers/update_workers.h"
#include "web_engine/sources/update_check.h"

void update_check_worker(Sender<UpdateEvent> sender) {
    auto result = check_update();
    if (result) {
        sender.send(UpdateChecked{std::move(*result)});
    } else {
        sender.send(UpdateCheckFailed{std::move(result.error)});
    }
}
