#pragma once

#include "cloudsaveservice.h"

// The drawing views' cloud saves over this program's storage client (OssFileManager) and
// backend client (DBUtils). The program installs it with setCloudSaveService at start-up.
CloudSaveService platformCloudSaveService();
