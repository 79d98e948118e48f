/*
 * Holds one program-wide set of callbacks, empty until installed; a later install replaces the
 * whole set.
 */
#include "cloudsaveservice.h"

namespace {
CloudSaveService &installed() {
    static CloudSaveService service;
    return service;
}
} // namespace

void setCloudSaveService(CloudSaveService service) {
    installed() = std::move(service);
}

const CloudSaveService &cloudSaveService() {
    return installed();
}
