#include "storagexml.h"

#include <QXmlStreamReader>

bool parseStorageListing(const QByteArray &xml, StorageListing *listing) {
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("ListBucketResult"))
        return false;

    StorageListing page;
    bool sizeOk = true;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Contents")) {
            StorageObjectSummary object;
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("Key"))
                    object.key = reader.readElementText();
                else if (reader.name() == QLatin1String("Size"))
                    object.size = reader.readElementText().toLongLong(&sizeOk);
                else
                    reader.skipCurrentElement();
                if (!sizeOk)
                    return false;
            }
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
    page.outcome = listing->outcome;
    *listing = page;
    return true;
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
    if (!requestId.isEmpty())
        outcome->requestId = requestId;
    return true;
}
