"""Writes config.txt as the program reads it: JSON, Base64, each character XOR the key's first one.

Every service module may define config_sections(base_url) -> dict; their sections are merged.
Run as a script: testbedconfig.py BASE_URL OUT_FILE
"""

import base64
import importlib
import json
import os
import pkgutil
import secrets
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = "730581946"


def scramble(text, key=KEY):
    k = ord(key[0])
    return "".join(chr(ord(c) ^ k) for c in text)


def encode_state_text(text, key=KEY):
    return scramble(base64.b64encode(text.encode("utf-8")).decode("ascii"), key)


def decode_state_text(text, key=KEY):
    raw = scramble(text, key).encode("latin-1")
    raw = bytes(c for c in raw if chr(c).isalnum() or chr(c) in "+/")
    return base64.b64decode(raw + b"=" * (-len(raw) % 4)).decode("utf-8")


def config_sections(base_url):
    if HERE not in sys.path:
        sys.path.insert(0, HERE)
    sections = {}
    for info in sorted(pkgutil.iter_modules([os.path.join(HERE, "services")]), key=lambda i: i.name):
        module = importlib.import_module("services." + info.name)
        if hasattr(module, "config_sections"):
            sections.update(module.config_sections(base_url))
    return sections


def replace_file(path, text):
    """Replaces `path` whole with `text` (UTF-8), readable by its owner only.

    The bytes go to a new temporary file beside it, made by this call alone (O_EXCL: never a file
    or a link that someone else put there under a name they guessed, O_NOFOLLOW), and the temporary
    is renamed over `path`, which replaces a link there rather than writing through it.
    """
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | getattr(os, "O_CLOEXEC", 0)
    for _ in range(100):
        tmp = "%s.tmp-%d-%s" % (path, os.getpid(), secrets.token_hex(6))
        try:
            fd = os.open(tmp, flags, 0o600)
            break
        except FileExistsError:
            continue
    else:
        raise FileExistsError("no free temporary name beside %s" % path)
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def write_config(path, base_url, extra=None):
    """Replaces `path` whole, readable by its owner only: it holds the storage key."""
    sections = config_sections(base_url)
    sections.update(extra or {})
    replace_file(path, encode_state_text(json.dumps(sections, ensure_ascii=False)))


if __name__ == "__main__":
    write_config(sys.argv[2], sys.argv[1])
