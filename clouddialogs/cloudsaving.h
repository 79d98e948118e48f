#pragma once

#include "cloudsaveservice.h"

// The drawing views' cloud saves over this program's storage client (OssFileManager) and
// backend client (DBUtils). `main` installs it with setCloudSaveService before the main window is made.
CloudSaveService platformCloudSaveService();
