/*
 * Table-driven checks of the storage client's pure functions, from building the signed string to
 * reading the server's XML. Qt Test runs each slot once per row of the _data slot that shares its
 * name, so the names and types in QFETCH have to match the columns added there. The class has no
 * fields: each row builds its own input, calls the functions directly and compares exact bytes,
 * with no request sent. The signing and URL tables belong together, since a key is signed raw but
 * percent-encoded in the address.
 */
#include "storageaddress.h"
#include "storagesignature.h"
#include "storagexml.h"

#include <QtTest>

// The storage protocol's pure parts: signing, dates, addresses, XML replies.
// Signature vectors were computed independently with Python's hmac and hashlib.
class TestStorageProtocol : public QObject {
    Q_OBJECT
  private slots:
    void signature_data();
    void signature();
    void httpDate_data();
    void httpDate();
    void url_data();
    void url();
    void invalidEndpoint_data();
    void invalidEndpoint();
    void queryValuesEncodeSlashes();
    void listingDocument();
    void errorDocument_data();
    void errorDocument();
    void malformedListing_data();
    void malformedListing();
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

void TestStorageProtocol::signature_data() {
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("md5");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QByteArray>("stringToSign");
    QTest::addColumn<QByteArray>("signature");

    // Only the x-oss- headers enter the signed string: names are lowercased, lines sorted by name
    // and values trimmed at the ends, so " z v " becomes "z v" with its inner space kept.
    // Content-Disposition is left out although it is passed in.
    QTest::newRow("put with x-oss headers, mixed case and unsorted")
        << QByteArray("tw-secret-2024") << QByteArray("PUT") << QByteArray("eB9jEK7baApCn1rusZHctx==")
        << QByteArray("application/octet-stream") << QByteArray("Tue, 09 Apr 2024 10:11:12 GMT")
        << Headers{{"X-OSS-Meta-Zeta", " z v "}, {"Content-Disposition", "attachment"}, {"x-oss-meta-a", "1"}}
        << QStringLiteral("/tarnwick-testbed/plans/ground floor.dxf")
        << QByteArray(
               "PUT\neB9jEK7baApCn1rusZHctx==\napplication/octet-stream\nTue, 09 Apr 2024 10:11:12 GMT\n"
               "x-oss-meta-a:1\nx-oss-meta-zeta:z v\n/tarnwick-testbed/plans/ground floor.dxf")
        << QByteArray("80WSg+ZTugJMGYpm297zLkxs0DA=");
    // An empty MD5 and an empty type still keep their lines, hence "GET" followed by three
    // newlines before the date. The key goes in as raw UTF-8, not in the percent-encoded form that
    // the URL carries.
    QTest::newRow("get of a UTF-8 key, signed unencoded")
        << QByteArray("s3cr3t") << QByteArray("GET") << QByteArray() << QByteArray()
        << QByteArray("Wed, 03 Jan 2024 08:05:09 GMT") << Headers{}
        << QStringLiteral(
               "/tarnwick-testbed/TarnwickCadUserSave/org-7/张三/0f8fad5b-d9cb-469f-a165-70867728950e.dwg")
        << QStringLiteral(
               "GET\n\n\nWed, 03 Jan 2024 08:05:09 GMT\n/tarnwick-testbed/TarnwickCadUserSave/org-7/张三/"
               "0f8fad5b-d9cb-469f-a165-70867728950e.dwg")
               .toUtf8()
        << QByteArray("Pt/v5ZBfAn/DE71u73Z8URlacwE=");
    // With no key the resource still ends in a slash after the bucket name, matching the
    // path-style address of the bucket itself.
    QTest::newRow("listing signs the bucket alone")
        << QByteArray("s3cr3t") << QByteArray("GET") << QByteArray() << QByteArray()
        << QByteArray("Wed, 03 Jan 2024 08:05:09 GMT") << Headers{} << QStringLiteral("/tarnwick-testbed/")
        << QByteArray("GET\n\n\nWed, 03 Jan 2024 08:05:09 GMT\n/tarnwick-testbed/")
        << QByteArray("9z99Gnu8rezS06L1ZvO+O3fih4w=");
    // Space, plus and percent stay as they are here, while url_data() expects the same characters
    // as %20, %2B and %25. Signing the encoded form would give another signature.
    QTest::newRow("delete keeps reserved characters of the key")
        << QByteArray("another-secret") << QByteArray("DELETE") << QByteArray() << QByteArray()
        << QByteArray("Mon, 29 Feb 2016 23:59:59 GMT") << Headers{} << QStringLiteral("/b-1/a b+c%d.txt")
        << QByteArray("DELETE\n\n\nMon, 29 Feb 2016 23:59:59 GMT\n/b-1/a b+c%d.txt")
        << QByteArray("p8uGoA7de+L3PxW2VEtGC1dVv/4=");
}

void TestStorageProtocol::signature() {
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, md5);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, date);
    // The Headers alias is needed for this macro: the comma inside the written-out pair type would
    // be taken as a separator between macro arguments.
    QFETCH(Headers, headers);
    QFETCH(QString, resource);
    QFETCH(QByteArray, stringToSign);
    QFETCH(QByteArray, signature);
    // The members are filled by position and most of them are byte arrays, so two swapped values
    // would still compile and show up only as a wrong string to sign.
    const StorageSigningInput input{verb, md5, type, date, headers, resource.toUtf8()};
    // The readable string is compared before the signature. A failed QCOMPARE leaves the slot, so
    // a mistake in the layout is reported as text and not as two unlike base64 values.
    QCOMPARE(storageStringToSign(input), stringToSign);
    QCOMPARE(storageSignature(secret, input), signature);
}

void TestStorageProtocol::httpDate_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("utc") << QDateTime(QDate(2024, 4, 9), QTime(10, 11, 12), Qt::UTC)
                         << QByteArray("Tue, 09 Apr 2024 10:11:12 GMT");
    // The offset is 8 * 3600 = 28800 seconds, so 07:59:59 on 1 March becomes 23:59:59 UTC on the
    // day before. As 2016 is a leap year, that day is 29 February, and the weekday has to move
    // back with it.
    QTest::newRow("east of Greenwich goes back a day")
        << QDateTime(QDate(2016, 3, 1), QTime(7, 59, 59), Qt::OffsetFromUTC, 8 * 3600)
        << QByteArray("Mon, 29 Feb 2016 23:59:59 GMT");
    // Sunday and December are the last values QDate returns, 7 and 12, so a name table indexed
    // from the wrong base would fail on this row.
    QTest::newRow("sunday in december") << QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0), Qt::UTC)
                                        << QByteArray("Sun, 31 Dec 2023 00:00:00 GMT");
}

void TestStorageProtocol::httpDate() {
    QFETCH(QDateTime, when);
    QFETCH(QByteArray, expected);
    // Day and month names are the protocol's, never the user's language.
    const QLocale previous;
    // The default locale applies to the whole process. A default-constructed QLocale copies the
    // current one, so previous has to be taken before this call for the old setting to be put back
    // afterwards.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCOMPARE(storageHttpDate(when), expected);
    QLocale::setDefault(previous);
}

void TestStorageProtocol::url_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected");
    // An IP address can't take the bucket as a subdomain, so the bucket becomes the first path
    // segment. Slashes in the key stay as separators, while each non-ASCII character is encoded
    // per UTF-8 byte: 张 turns into %E5%BC%A0.
    QTest::newRow("ip address: path style")
        << QStringLiteral("http://127.0.0.1:9000") << QStringLiteral("TarnwickCadUserSave/o/张三/x.dwg")
        << QByteArray("http://127.0.0.1:9000/bkt-1/TarnwickCadUserSave/o/%E5%BC%A0%E4%B8%89/x.dwg");
    // A missing scheme means https, the host is lowercased and the port is kept. Localhost counts
    // as an address here, not as a name that can carry a bucket prefix.
    QTest::newRow("localhost without scheme: https, path style")
        << QStringLiteral("LocalHost:9000") << QStringLiteral("a")
        << QByteArray("https://localhost:9000/bkt-1/a");
    QTest::newRow("ipv6 address keeps its brackets")
        << QStringLiteral("http://[::1]:8080") << QStringLiteral("k")
        << QByteArray("http://[::1]:8080/bkt-1/k");
    // A real host name gets the bucket as a prefix and the path holds the key alone. The plus must
    // become %2B, because some servers read a bare one as a space.
    QTest::newRow("host name without scheme: https, virtual-hosted")
        << QStringLiteral("storage.example.com") << QStringLiteral("plans/a b+c%d.dxf")
        << QByteArray("https://bkt-1.storage.example.com/plans/a%20b%2Bc%25d.dxf");
    // Surrounding blanks and the trailing slash are dropped before the parts are joined, so no
    // double slash appears ahead of the key. A given http scheme is not raised to https.
    QTest::newRow("host name with scheme and port")
        << QStringLiteral(" http://storage.example.com:8443/ ") << QStringLiteral("k")
        << QByteArray("http://bkt-1.storage.example.com:8443/k");
    QTest::newRow("bucket itself") << QStringLiteral("storage.example.com") << QString()
                                   << QByteArray("https://bkt-1.storage.example.com/");
}

void TestStorageProtocol::url() {
    QFETCH(QString, endpoint);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    const StorageEndpoint parsed = parseStorageEndpoint(endpoint);
    // QVERIFY leaves the slot on failure, so storageUrl() is reached only with a valid endpoint.
    QVERIFY(parsed.isValid());
    QCOMPARE(storageUrl(parsed, QStringLiteral("bkt-1"), key), expected);
}

void TestStorageProtocol::invalidEndpoint_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("   ");
    QTest::newRow("other scheme") << QStringLiteral("ftp://storage.example.com");
    // The scheme is an accepted one, so it is the missing host alone that makes this endpoint
    // invalid.
    QTest::newRow("no host") << QStringLiteral("http://");
}

void TestStorageProtocol::invalidEndpoint() {
    QFETCH(QString, endpoint);
    QVERIFY(!parseStorageEndpoint(endpoint).isValid());
}

void TestStorageProtocol::queryValuesEncodeSlashes() {
    // A slash inside a query value is data and becomes %2F, unlike the slashes of a key in the
    // path.
    QCOMPARE(encodeStorageQueryValue(QStringLiteral("update/1.0 版")),
             QByteArray("update%2F1.0%20%E7%89%88"));
    // The query is passed in already encoded and must be added unchanged: encoding it again would
    // turn %2F into %252F. The null key leaves the bucket's trailing slash in front of the
    // question mark.
    QCOMPARE(storageUrl(parseStorageEndpoint(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("b-1"),
                        QString(), "prefix=a%2F&max-keys=5"),
             QByteArray("http://127.0.0.1:1/b-1/?prefix=a%2F&max-keys=5"));
}

void TestStorageProtocol::listingDocument() {
    // The second entry has Size before Key and a nested Owner, so fields must be found by name,
    // whatever their order, and unknown elements passed over with all they contain.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<ListBucketResult><Name>b</Name><Prefix>v/</Prefix><Marker></Marker><MaxKeys>2</MaxKeys>
<IsTruncated>true</IsTruncated><NextMarker>v/张 &amp; b</NextMarker>
<Contents><Key>v/a</Key><LastModified>2024-01-01T00:00:00.000Z</LastModified><Size>0</Size></Contents>
<Contents><Size>5000000000</Size><Key>v/张 &amp; b</Key><Owner><ID>1</ID></Owner></Contents>
</ListBucketResult>)";
    StorageListing listing;
    // Set beforehand to show that a successful parse leaves the outcome as the caller had it.
    listing.outcome.success = true;
    QVERIFY(parseStorageListing(xml, &listing));
    QVERIFY(listing.outcome.success);
    QVERIFY(listing.truncated);
    QCOMPARE(listing.nextMarker, QStringLiteral("v/张 & b"));
    QCOMPARE(listing.objects.size(), 2);
    QCOMPARE(listing.objects[0].key, QStringLiteral("v/a"));
    QCOMPARE(listing.objects[0].size, 0);
    QCOMPARE(listing.objects[1].key, QStringLiteral("v/张 & b"));
    // This size is above 4294967295, the largest 32-bit value, so it would be cut short in
    // anything narrower than 64 bits.
    QCOMPARE(listing.objects[1].size, Q_INT64_C(5000000000));

    StorageListing last;
    QVERIFY(
        parseStorageListing("<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>", &last));
    QVERIFY(!last.truncated);
    QVERIFY(last.objects.isEmpty());

    // Truncated without a next marker: the next page starts after the last key listed.
    StorageListing cut;
    // These entries have no Size and are still accepted; malformedListing_data() rejects a size
    // only when it is present and unusable.
    QVERIFY(parseStorageListing("<ListBucketResult><IsTruncated>true</IsTruncated><Contents><Key>v/b</Key>"
                                "</Contents><Contents><Key>v/c</Key></Contents></ListBucketResult>",
                                &cut));
    QCOMPARE(cut.nextMarker, QStringLiteral("v/c"));
    // A truncated page must lead past the marker it was requested with. Its next marker is "v/c":
    // starting from "v/a" that is progress, but from "v/c" the same page would come back again and
    // from "v/d" the listing would run backwards, so a paging loop might never end.
    QVERIFY(storageListingAdvances(QStringLiteral("v/a"), cut));
    QVERIFY(!storageListingAdvances(QStringLiteral("v/c"), cut));
    QVERIFY(!storageListingAdvances(QStringLiteral("v/d"), cut));
    QVERIFY(storageListingAdvances(QStringLiteral("v/z"), last)); // the last page goes nowhere
}

void TestStorageProtocol::errorDocument_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("requestId");
    QTest::newRow("complete")
        << QByteArray("<?xml version=\"1.0\"?><Error><Code>NoSuchKey</Code><Message>gone</Message>"
                      "<RequestId>ABC123</RequestId><HostId>h</HostId></Error>")
        << true << QStringLiteral("NoSuchKey") << QStringLiteral("ABC123");
    // Without a RequestId element the value set before parsing has to survive, so the parser may
    // overwrite it only when the document supplies one.
    QTest::newRow("no request id keeps the header's")
        << QByteArray("<Error><Code>AccessDenied</Code></Error>") << true << QStringLiteral("AccessDenied")
        << QStringLiteral("FROM-HEADER");
    QTest::newRow("no code") << QByteArray("<Error><Message>m</Message></Error>") << false << QString()
                             << QStringLiteral("FROM-HEADER");
    // This is well-formed XML, so it is refused for its content and not for a syntax error. A
    // proxy's page must not pass for a storage error.
    QTest::newRow("html") << QByteArray("<html><body>502 Bad Gateway</body></html>") << false << QString()
                          << QStringLiteral("FROM-HEADER");
    QTest::newRow("empty") << QByteArray() << false << QString() << QStringLiteral("FROM-HEADER");
}

void TestStorageProtocol::errorDocument() {
    QFETCH(QByteArray, xml);
    QFETCH(bool, isError);
    QFETCH(QString, code);
    QFETCH(QString, requestId);
    StorageOutcome outcome;
    // Stands for the id a caller has already taken from the response header before the body is
    // parsed.
    outcome.requestId = QStringLiteral("FROM-HEADER");
    QCOMPARE(parseStorageError(xml, &outcome), isError);
    QCOMPARE(outcome.code, code);
    QCOMPARE(outcome.requestId, requestId);
}

void TestStorageProtocol::malformedListing_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("cut off") << QByteArray("<ListBucketResult><Contents><Key>a</Key>");
    QTest::newRow("size not a number")
        << QByteArray("<ListBucketResult><Contents><Key>a</Key><Size>x</Size></Contents>"
                      "</ListBucketResult>");
    QTest::newRow("negative size") << QByteArray(
        "<ListBucketResult><Contents><Key>a</Key><Size>-1</Size></Contents></ListBucketResult>");
    QTest::newRow("entry without a key")
        << QByteArray("<ListBucketResult><Contents><Size>1</Size></Contents></ListBucketResult>");
    // The fallback to the last listed key needs at least one entry. With no NextMarker and no
    // entries there is nowhere to continue from, and accepting the page would pass off an
    // incomplete listing as usable.
    QTest::newRow("truncated with no way on")
        << QByteArray("<ListBucketResult><IsTruncated>true</IsTruncated></ListBucketResult>");
    // Well-formed, but with the wrong root element: read leniently, it would look like an empty
    // last page.
    QTest::newRow("error document") << QByteArray("<Error><Code>NoSuchBucket</Code></Error>");
    QTest::newRow("not xml") << QByteArray("{\"success\":true}");
}

void TestStorageProtocol::malformedListing() {
    QFETCH(QByteArray, xml);
    StorageListing listing;
    // A marker value that shows whether a failed parse wrote to the caller's nextMarker, including
    // in rows that break only after some entries were read.
    listing.nextMarker = QStringLiteral("kept");
    QVERIFY(!parseStorageListing(xml, &listing));
    QCOMPARE(listing.nextMarker, QStringLiteral("kept"));
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestStorageProtocol)
#include "tst_storageprotocol.moc"
