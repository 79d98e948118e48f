#pragma once

#include "storagetypes.h"

#include <QByteArray>

// Reads a ListBucketResult document into objects, next marker and truncation flag. A truncated
// listing without a next marker continues after its last key. False (and `listing` untouched)
// when the text is no well-formed listing, an entry has no key or a negative size, or a truncated
// listing gives no way on.
bool parseStorageListing(const QByteArray &xml, StorageListing *listing);

// Whether following `page` (listed after `marker`) moves on: a truncated page's next marker must
// lie beyond `marker`, or a pager would ask for the same page again.
bool storageListingAdvances(const QString &marker, const StorageListing &page);

// Reads an Error document's Code, Message and RequestId into `outcome`; false when it is none.
bool parseStorageError(const QByteArray &xml, StorageOutcome *outcome);
