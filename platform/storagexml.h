#pragma once

#include "storagetypes.h"

#include <QByteArray>

// Reads a ListBucketResult document into objects, next marker and truncation flag.
// False (and `listing` untouched) when the text is no well-formed listing.
bool parseStorageListing(const QByteArray &xml, StorageListing *listing);

// Reads an Error document's Code, Message and RequestId into `outcome`; false when it is none.
bool parseStorageError(const QByteArray &xml, StorageOutcome *outcome);
