/*
 * Turns a storage service's XML answers, object listings and error documents, into structs with a
 * pull parser. Both parsers check the root element, skip children they do not know and collect
 * into locals, so the caller's struct changes only after the last check has passed. A pager asks
 * storageListingAdvances whether a page's next marker gets it any further.
 */
#include "storagexml.h"

#include <QXmlStreamReader>

bool parseStorageListing(const QByteArray &xml, StorageListing *listing) {
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("ListBucketResult"))
        return false;

    StorageListing page;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Contents")) {
            StorageObjectSummary object;
            bool hasKey = false;
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("Key")) {
                    object.key = reader.readElementText();
                    hasKey = !object.key.isEmpty();
                } else if (reader.name() == QLatin1String("Size")) {
                    bool sizeOk = false;
                    // Empty text, a fraction or a number beyond 64 bits clears sizeOk, so one bad
                    // size refuses the whole page.
                    object.size = reader.readElementText().toLongLong(&sizeOk);
                    if (!sizeOk || object.size < 0)
                        return false;
                } else {
                    reader.skipCurrentElement();
                }
            }
            if (!hasKey && !reader.hasError())
                return false; // an entry without a key names nothing to fetch
            page.objects.append(object);
        } else if (reader.name() == QLatin1String("NextMarker")) {
            page.nextMarker = reader.readElementText();
        } else if (reader.name() == QLatin1String("IsTruncated")) {
            page.truncated = reader.readElementText().trimmed() == QLatin1String("true");
        } else {
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        return false;
    if (page.truncated && page.nextMarker.isEmpty()) {
        // The next page starts after the last key listed; a truncated page without any has no way on.
        if (page.objects.isEmpty())
            return false;
        // With keys a/1 and a/2 and no NextMarker, the next request starts after a/2.
        page.nextMarker = page.objects.last().key;
    }
    // The assignment below replaces the whole struct, so the outcome the caller already stored is
    // carried over first.
    page.outcome = listing->outcome;
    *listing = page;
    return true;
}

// Bytes are compared because QString orders by UTF-16 units: U+1F600 (D83D DE00) sorts before
// U+FF5E there, but after it in UTF-8 (F0 against EF).
bool storageListingAdvances(const QString &marker, const StorageListing &page) {
    // Keys are listed in ascending order of their UTF-8 bytes; a next marker not beyond the one
    // asked with would ask for the same page again.
    return !page.truncated || page.nextMarker.toUtf8() > marker.toUtf8();
}

bool parseStorageError(const QByteArray &xml, StorageOutcome *outcome) {
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Error"))
        return false;
    QString code, message, requestId;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Code"))
            code = reader.readElementText();
        else if (reader.name() == QLatin1String("Message"))
            message = reader.readElementText();
        else if (reader.name() == QLatin1String("RequestId"))
            requestId = reader.readElementText();
        else
            reader.skipCurrentElement();
    }
    if (reader.hasError() || code.isEmpty())
        return false;
    outcome->code = code;
    outcome->message = message;
    // A document without a RequestId keeps the one already in the outcome; the message is
    // overwritten even with an empty one.
    if (!requestId.isEmpty())
        outcome->requestId = requestId;
    return true;
}
