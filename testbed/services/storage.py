"""Object storage: buckets of objects behind the storage service's REST protocol, path style.

  PUT    /<bucket>/<key>       store the body (Content-MD5 checked when sent)
  GET    /<bucket>/<key>       the object's bytes, with its ETag (the hex MD5), and its Content-MD5
                               when it was put with one
  DELETE /<bucket>/<key>       remove it (204 whether or not it existed)
  GET    /<bucket>/?prefix=&marker=&max-keys=    ListBucketResult, in ascending key order

Keys travel percent-encoded UTF-8. Every request must carry a header signature V1,
"Authorization: OSS <id>:<Base64(HMAC-SHA1(secret, string to sign))>", made with the testbed's key
pair and a Date within 15 minutes of now. Errors are XML <Error> documents with Code, Message and
RequestId (SignatureDoesNotMatch, InvalidAccessKeyId, AccessDenied, RequestTimeTooSkewed,
InvalidDigest, NoSuchBucket, NoSuchKey, InvalidArgument, InvalidObjectName, InternalError).

Buckets are folders: beside --data-file when one is given, else in a temporary folder removed at
exit. The configured bucket always exists.

Control routes (not in the request log):
  GET  /__testbed/storage/account    the "Oss" section: AccessKeyId, AccessKeySecret, Endpoint, BucketName
  POST /__testbed/storage/control    {"maxKeys": 2,      cap every listing page at 2 keys (0 = no cap)
                                      "refusePuts": 3,   the next 3 puts fail with InternalError (-1 = all)
                                      "cutGets": 1,      the next get sends half of the object, then closes
                                      "unsizedCutGets": 1, the next get answers without Content-Length,
                                                         sends half of the object and closes: a client
                                                         sees a complete, short reply
                                      "corruptGets": 1,  the next get sends the object with one byte
                                                         changed, under the stored object's digests
                                      "missingGets": 1,  the next get answers NoSuchKey
                                      "hang": 1,         the next storage request gets no answer for
                                                         --hang-seconds, then the connection closes
                                      "dripGets": 1,     the next get sends the object "dripRate"
                                                         bytes a second (2 unless set)
                                      "dripPuts": 1}     the next put stores nothing and answers 200
                                                         with a body of 1000 bytes, as slowly
  POST /__testbed/storage/object?key=K   store the body as object K of the configured bucket
  GET  /__testbed/storage/object?key=K   the bytes of object K (404 when there is none)
  GET  /__testbed/storage/objects        [{"key": K, "size": N}, ...] of the configured bucket
Reset empties every bucket and clears the control settings; the key pair stays.
"""

import atexit
import base64
import binascii
import hashlib
import hmac
import json
import os
import re
import secrets
import shutil
import sys
import tempfile
import threading
import time
import urllib.request
from email.utils import formatdate, parsedate_to_datetime
from urllib.parse import quote, unquote
from xml.sax.saxutils import escape

BUCKET = "tarnwick-testbed"
MAX_SKEW_SECONDS = 15 * 60
DEFAULT_MAX_KEYS = 100
BUCKET_NAME = re.compile(r"^[a-z0-9][a-z0-9-]{1,61}[a-z0-9]$")

_service = None  # the running service, in the testbed's own process
Reply = None  # the core's reply type, taken from the app at registration


def _request_id():
    return secrets.token_hex(12).upper()


def _xml(tag_values):
    return "".join("<%s>%s</%s>" % (tag, escape(str(value)), tag) for tag, value in tag_values)


def string_to_sign(method, headers, resource):
    """The text a V1 signature covers; `headers` has lower-case names."""
    oss_headers = sorted((k, v.strip()) for k, v in headers.items() if k.startswith("x-oss-"))
    return "%s\n%s\n%s\n%s\n%s%s" % (
        method, headers.get("content-md5", ""), headers.get("content-type", ""), headers.get("date", ""),
        "".join("%s:%s\n" % kv for kv in oss_headers), resource)


def signature(secret, text):
    digest = hmac.new(secret.encode("utf-8"), text.encode("utf-8"), hashlib.sha1).digest()
    return base64.b64encode(digest).decode("ascii")


class StorageError(Exception):
    def __init__(self, status, code, message):
        super().__init__(message)
        self.status = status
        self.code = code
        self.message = message


class Storage:
    def __init__(self, app):
        self.app = app
        self.lock = threading.Lock()
        self.key_id = "TB" + secrets.token_hex(8).upper()
        self.secret = secrets.token_urlsafe(24)
        data_file = getattr(app.args, "data_file", "")
        if data_file:
            self.root = os.path.abspath(data_file) + ".storage"
        else:
            self.root = tempfile.mkdtemp(prefix="tw-testbed-storage-")
            atexit.register(shutil.rmtree, self.root, True)
        os.makedirs(self.bucket_dir(BUCKET), exist_ok=True)
        self.put_digests = {}  # (bucket, key) -> Content-MD5 given when it was put
        self.clear_controls()

    # --- state -----------------------------------------------------------------------------

    def clear_controls(self):
        with self.lock:
            self.controls = {"maxKeys": 0, "refusePuts": 0, "cutGets": 0, "unsizedCutGets": 0,
                             "corruptGets": 0, "missingGets": 0, "hang": 0,
                             "dripGets": 0, "dripPuts": 0, "dripRate": 2}

    def take(self, name):
        """Counts down a control fault; true when this request gets it."""
        with self.lock:
            remaining = self.controls.get(name, 0)
            if remaining == 0:
                return False
            if remaining > 0:
                self.controls[name] = remaining - 1
            return True

    def drip_rate(self):
        with self.lock:
            return max(1, self.controls["dripRate"])

    def reset(self):
        self.clear_controls()
        with self.lock:
            self.put_digests.clear()
            for name in os.listdir(self.root):
                shutil.rmtree(os.path.join(self.root, name), ignore_errors=True)
            os.makedirs(self.bucket_dir(BUCKET), exist_ok=True)

    def bucket_dir(self, bucket):
        return os.path.join(self.root, bucket)

    def object_file(self, bucket, key):
        # One flat file per key: no key can reach outside its bucket, and "a/" and "a/b" coexist.
        name = "k" + quote(key, safe="")
        if len(name.encode("utf-8")) > 255:
            raise StorageError(400, "InvalidObjectName", "The key is too long for the testbed's storage.")
        return os.path.join(self.bucket_dir(bucket), name)

    def objects(self, bucket):
        """(key, size, mtime) of every object, in ascending key order."""
        found = []
        for name in os.listdir(self.bucket_dir(bucket)):
            if name.startswith("k"):
                st = os.stat(os.path.join(self.bucket_dir(bucket), name))
                found.append((unquote(name[1:]), st.st_size, st.st_mtime))
        return sorted(found)

    def write_object(self, bucket, key, data):
        path = self.object_file(bucket, key)
        fd, tmp = tempfile.mkstemp(prefix=".put-", dir=self.bucket_dir(bucket))
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)

    def read_object(self, bucket, key):
        try:
            with open(self.object_file(bucket, key), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    # --- the protocol ----------------------------------------------------------------------

    def parse_path(self, path):
        bucket, _, raw_key = path[1:].partition("/")
        try:
            key = unquote(raw_key, encoding="utf-8", errors="strict")
        except UnicodeDecodeError:
            raise StorageError(400, "InvalidObjectName", "The object name is not valid UTF-8.")
        return bucket, key

    def authenticate(self, request, resource):
        auth = request.header("authorization")
        if not auth:
            raise StorageError(403, "AccessDenied", "AccessDenied: the request carries no Authorization.")
        match = re.fullmatch(r"OSS ([^:\s]+):(\S+)", auth.strip())
        if not match:
            raise StorageError(400, "InvalidArgument", "Authorization header is invalid.")
        key_id, given = match.groups()
        if key_id != self.key_id:
            raise StorageError(403, "InvalidAccessKeyId", "The OSS Access Key Id you provided does not exist.")
        try:
            when = parsedate_to_datetime(request.header("date"))
            skew = abs(time.time() - when.timestamp())
        except (TypeError, ValueError):
            raise StorageError(403, "AccessDenied", "Invalid date in the Date header.")
        if skew > MAX_SKEW_SECONDS:
            raise StorageError(403, "RequestTimeTooSkewed",
                               "The difference between the request time and the current time is too large.")
        expected = signature(self.secret, string_to_sign(request.method, request.headers, resource))
        if not hmac.compare_digest(expected, given):
            raise StorageError(403, "SignatureDoesNotMatch",
                               "The request signature we calculated does not match the signature you provided.")

    def check_bucket(self, bucket):
        if not BUCKET_NAME.match(bucket) or not os.path.isdir(self.bucket_dir(bucket)):
            raise StorageError(404, "NoSuchBucket", "The specified bucket does not exist.")

    def serve(self, request):
        request_id = _request_id()
        try:
            if self.take("hang"):
                time.sleep(self.app.args.hang_seconds)
                return Reply.drop()
            bucket, key = self.parse_path(request.path)
            self.check_bucket(bucket)
            self.authenticate(request, "/%s/%s" % (bucket, key))
            if not key:
                if request.method != "GET":
                    raise StorageError(405, "MethodNotAllowed", "The testbed only lists buckets.")
                return self.list_bucket(bucket, request, request_id)
            if request.method == "PUT":
                return self.put(bucket, key, request, request_id)
            if request.method in ("GET", "HEAD"):
                return self.get(bucket, key, request_id)
            if request.method == "DELETE":
                with self.lock:
                    self.put_digests.pop((bucket, key), None)
                    try:
                        os.remove(self.object_file(bucket, key))
                    except FileNotFoundError:
                        pass
                return Reply(204, b"", None, {"x-oss-request-id": request_id})
            raise StorageError(405, "MethodNotAllowed", "The specified method is not allowed.")
        except StorageError as error:
            body = '<?xml version="1.0" encoding="UTF-8"?>\n<Error>%s</Error>\n' % _xml([
                ("Code", error.code), ("Message", error.message), ("RequestId", request_id),
                ("HostId", "127.0.0.1")])
            return Reply(error.status, body, "application/xml", {"x-oss-request-id": request_id})

    def put(self, bucket, key, request, request_id):
        md5 = hashlib.md5(request.body).digest()
        given = request.header("content-md5")
        if given:
            try:
                claimed = base64.b64decode(given, validate=True)
            except (binascii.Error, ValueError):
                claimed = b""
            if claimed != md5:
                raise StorageError(400, "InvalidDigest", "The Content-MD5 you specified was invalid.")
        if self.take("refusePuts"):
            raise StorageError(500, "InternalError", "We encountered an internal error. Please try again.")
        if self.take("dripPuts"):
            return Reply(200, b" " * 1000, "application/xml", {"x-oss-request-id": request_id},
                         drip=self.drip_rate())
        with self.lock:
            self.write_object(bucket, key, request.body)
            if given:
                self.put_digests[(bucket, key)] = given
            else:
                self.put_digests.pop((bucket, key), None)
        return Reply(200, b"", None, {"x-oss-request-id": request_id, "ETag": '"%s"' % md5.hex().upper()})

    def get(self, bucket, key, request_id):
        if self.take("missingGets"):
            data = None
        else:
            with self.lock:
                data = self.read_object(bucket, key)
        if data is None:
            raise StorageError(404, "NoSuchKey", "The specified key does not exist.")
        headers = {"x-oss-request-id": request_id, "ETag": '"%s"' % hashlib.md5(data).hexdigest().upper()}
        with self.lock:
            if (bucket, key) in self.put_digests:
                headers["Content-MD5"] = self.put_digests[(bucket, key)]
        if self.take("cutGets"):
            if not data:
                return Reply.drop()
            return Reply(200, data, "application/octet-stream", headers, cut_after=len(data) // 2)
        if self.take("unsizedCutGets"):
            return Reply(200, data, "application/octet-stream", headers, cut_after=len(data) // 2, unsized=True)
        if self.take("corruptGets") and data:
            data = bytes([data[0] ^ 0x55]) + data[1:]
        if self.take("dripGets"):
            return Reply(200, data, "application/octet-stream", headers, drip=self.drip_rate())
        return Reply(200, data, "application/octet-stream", headers)

    def list_bucket(self, bucket, request, request_id):
        def param(name):
            return request.query.get(name, [""])[0]

        prefix, marker = param("prefix"), param("marker")
        max_keys = DEFAULT_MAX_KEYS
        if param("max-keys"):
            try:
                max_keys = int(param("max-keys"))
            except ValueError:
                max_keys = -1
            if not 1 <= max_keys <= 1000:
                raise StorageError(400, "InvalidArgument", "max-keys must be between 1 and 1000.")
        with self.lock:
            page_size = min(max_keys, self.controls["maxKeys"]) if self.controls["maxKeys"] > 0 else max_keys
            matching = [o for o in self.objects(bucket) if o[0].startswith(prefix) and o[0] > marker]
        page, truncated = matching[:page_size], len(matching) > page_size
        contents = "".join("<Contents>%s</Contents>" % _xml([
            ("Key", key), ("LastModified", time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(mtime))),
            ("Type", "Normal"), ("Size", size), ("StorageClass", "Standard")]) for key, size, mtime in page)
        fields = [("Name", bucket), ("Prefix", prefix), ("Marker", marker), ("MaxKeys", max_keys),
                  ("Delimiter", ""), ("IsTruncated", "true" if truncated else "false")]
        if truncated:
            fields.append(("NextMarker", page[-1][0]))
        body = '<?xml version="1.0" encoding="UTF-8"?>\n<ListBucketResult>%s%s</ListBucketResult>\n' % (
            _xml(fields), contents)
        return Reply(200, body, "application/xml", {"x-oss-request-id": request_id})

    # --- control ---------------------------------------------------------------------------

    def account(self, base_url):
        return {"AccessKeyId": self.key_id, "AccessKeySecret": self.secret, "Endpoint": base_url,
                "BucketName": BUCKET}

    def control(self, request):
        settings = request.json()
        with self.lock:
            for name, value in settings.items():
                if name not in self.controls:
                    return Reply.json({"success": False, "message": "unknown setting " + name}, 400)
                self.controls[name] = int(value)
        return Reply.json({"success": True})

    def put_control(self, request):
        with self.lock:
            self.write_object(BUCKET, request.query["key"][0], request.body)
        return Reply.json({"success": True})

    def get_control(self, request):
        with self.lock:
            data = self.read_object(BUCKET, request.query["key"][0])
        if data is None:
            return Reply.json({"success": False, "message": "no such object"}, 404)
        return Reply(200, data, "application/octet-stream")

    def list_control(self, request):
        with self.lock:
            return Reply.json([{"key": key, "size": size} for key, size, _ in self.objects(BUCKET)])


def is_storage_path(path):
    """Paths whose first segment can name a bucket (lower case, digits, "-"). Registered as a
    fallback: every other service's routes win; a stray path of that form gets NoSuchBucket."""
    bucket = path[1:].partition("/")[0]
    return not path.startswith("/__testbed/") and bool(BUCKET_NAME.match(bucket))


def register(app):
    global _service, Reply
    Reply = sys.modules[type(app).__module__].Reply  # the core's reply type, however it was started
    _service = Storage(app)
    app.route("*", is_storage_path, _service.serve, fallback=True)
    app.route("GET", "/__testbed/storage/account", lambda request: Reply.json(_service.account(app.base_url)))
    app.route("POST", "/__testbed/storage/control", _service.control)
    app.route("POST", "/__testbed/storage/object", _service.put_control)
    app.route("GET", "/__testbed/storage/object", _service.get_control)
    app.route("GET", "/__testbed/storage/objects", _service.list_control)
    app.on_reset(_service.reset)


def config_sections(base_url):
    """The "Oss" section: this process's account when the service runs here, else the running
    testbed's, asked over loopback (config.txt is written by a separate process in tests)."""
    if _service is not None:
        return {"Oss": _service.account(base_url)}
    with urllib.request.urlopen(base_url + "/__testbed/storage/account", timeout=10) as reply:
        return {"Oss": json.loads(reply.read().decode("utf-8"))}
