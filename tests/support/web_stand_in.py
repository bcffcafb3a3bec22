#!/usr/bin/env python3
"""A loopback stand-in for the web services of today: the iTunes Search API,
MusicBrainz, the Cover Art Archive, the TuneIn AIR API and webhook targets.

usage: web_stand_in.py [--port N] [--cert FILE --key FILE] [--mode MODE]
                       [--record FILE] [--retry-after N]

It listens on 127.0.0.1 only, prints "PORT <n>" as its first line and serves
until SIGTERM. With --cert and --key the one port speaks both TLS (to a client
opening with a TLS handshake) and plain HTTP (to any other), so a redirect
between http and https stays on this server. --record FILE appends one JSON
object a request: {"scheme" (http or https), "method", "path" (with its
query), "headers" (name as sent: value), "body"}, values as UTF-8 with
undecodable bytes replaced, written before the answer.

Modes:
  answer          (default) the services below
  silent          reads the request and never answers
  404             404 Not Found
  503             503 with "Retry-After: <--retry-after>" (default 120)
  invalid         200 with the broken JSON {"results": [
  huge            200 with a JSON-ish body of 20 MiB (20971520 bytes)
  huge-unsized    the same without Content-Length: the body ends at the close
  wrongshape      200 with valid JSON of another shape
  redirect-https  the first request to a path: 302 to the same path on this
                  server over https; later ones are answered
  redirect-http   the same, to http://127.0.0.1:<port><path>
  redirect-ftp    the same, to ftp://127.0.0.1/x
  redirect-loop   every request: 302 to its path with one more hop, over https

Answers in "answer" mode:
  GET /search?term=T&entity=song&limit=N[&country=C]   iTunes Search API
      The songs below whose artist or title words occur in T (case-insensitive,
      accents kept: "Beyonce" does not find "Beyoncé"), most words first, then
      in catalogue order; at most N (default 50).
  GET /ws/2/recording?query=Q&fmt=json&limit=N         MusicBrainz
      Q is Lucene, e.g. recording:"Halo" AND artist:"Beyoncé". A recording
      scores the share of the query's words found in its title (recording:),
      its artist (artist:) or either (no field); those above 0 are answered,
      best first, each with all its releases.
  GET /ws/2/release/<mbid>?inc=labels&fmt=json          MusicBrainz
      the release with its title and one label, "Stand-in Records"; 404
      for a release not in the catalogue.
  GET /release/<mbid>                                   Cover Art Archive
      404 for a release without art, else one approved front image.
  GET /Playing.ashx?partnerId=..&partnerKey=..&id=..&title=..&artist=..
      TuneIn AIR API: 200 and <status>200</status>; partnerKey "wrong" gets
      403 and <status>403</status>.
  anything else, any method: 200 "ok" (webhook targets).

The catalogue (artist, title, album; MusicBrainz recording id; releases, "art"
when the Cover Art Archive has a front image for it; image ids are the
release's "art" number):

  Beyoncé - Halo (I Am... Sasha Fierce)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b01
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e501  promo single, no art
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e502  album, art 1001
  Sigur Rós - Hoppípolla (Takk...)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b02
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e503  art 1002
  Motörhead - Ace of Spades (Ace of Spades)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b03
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e504  art 1003
  Björk - Jóga (Homogenic)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b04
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e505  no art
  Daft Punk - Get Lucky (Random Access Memories)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b05
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e506  art 1005
  Queen - Bohemian Rhapsody (A Night at the Opera)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b06
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e507  art 1006
  Radiohead - Creep (Pablo Honey)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b07
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e508  art 1007
  Florence + The Machine - Dog Days Are Over (Lungs)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b08
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e509  art 1008
  Decoys, with words in common with the songs above:
  Depeche Mode - Halo (Violator)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b09
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e510  art 1009
  Ace of Base - The Sign (Happy Nation)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b10
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e511  no art
  Queen Latifah - U.N.I.T.Y. (Black Reign)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b11
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e512  art 1011
  TLC - Creep (CrazySexyCool)
      recording 8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b12
      release   0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e513  art 1012

The iTunes trackId of song n (1-based, in this order) is 1000000000 + n, its
collectionId 2000000000 + n, its artistId 3000000000 + n; the MusicBrainz
artist id is the recording id with "8d1b6f53" replaced by "a7715e1c"; the
ISRC of recording n is "QZTV126000" and n in two digits.
"""

import argparse
import json
import re
import socket
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, quote, urlsplit

RECORDING = "8d1b6f53-3c4a-4c1e-9a51-1f1e2f3a4b{:02d}"
RELEASE = "0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e5{:02d}"

# (artist, title, album, length in ms, [(release number, art id or None)])
CATALOGUE = [
    ("Beyoncé", "Halo", "I Am... Sasha Fierce", 261640, [(1, None), (2, 1001)]),
    ("Sigur Rós", "Hoppípolla", "Takk...", 268333, [(3, 1002)]),
    ("Motörhead", "Ace of Spades", "Ace of Spades", 169000, [(4, 1003)]),
    ("Björk", "Jóga", "Homogenic", 305000, [(5, None)]),
    ("Daft Punk", "Get Lucky", "Random Access Memories", 369000, [(6, 1005)]),
    ("Queen", "Bohemian Rhapsody", "A Night at the Opera", 354320, [(7, 1006)]),
    ("Radiohead", "Creep", "Pablo Honey", 238640, [(8, 1007)]),
    ("Florence + The Machine", "Dog Days Are Over", "Lungs", 252000, [(9, 1008)]),
    ("Depeche Mode", "Halo", "Violator", 270000, [(10, 1009)]),
    ("Ace of Base", "The Sign", "Happy Nation", 189000, [(11, None)]),
    ("Queen Latifah", "U.N.I.T.Y.", "Black Reign", 254000, [(12, 1011)]),
    ("TLC", "Creep", "CrazySexyCool", 268000, [(13, 1012)]),
]

HUGE_BYTES = 20 * 1024 * 1024
WRONG_SHAPE = b'{"results": "none", "recordings": 7, "images": {}}'
JSON_TYPE = "application/json; charset=utf-8"


def words(text):
    return re.findall(r"\w+", text.casefold())


def text(data):
    return data.decode("utf-8", errors="replace")


def slug(text):
    return "-".join(words(text)) or "x"


def release_title(song, number):
    artist, title, album, _, releases = song
    # The first of two releases is the promo single, named after the song.
    return title if len(releases) > 1 and number == releases[0][0] else album


def art_of(release_id):
    for song in CATALOGUE:
        for number, art in song[4]:
            if RELEASE.format(number) == release_id:
                return art
    return None


def itunes_result(index, song):
    artist, title, album, length, _ = song
    n = index + 1
    art = "https://is1-ssl.mzstatic.com/image/thumb/Music/v4/{:02d}/{}/{}x{}bb.jpg"
    album_url = "https://music.apple.com/us/album/{}/{}".format(slug(album), 2000000000 + n)
    return {
        "wrapperType": "track",
        "kind": "song",
        "artistId": 3000000000 + n,
        "collectionId": 2000000000 + n,
        "trackId": 1000000000 + n,
        "artistName": artist,
        "collectionName": album,
        "trackName": title,
        "collectionViewUrl": album_url,
        "trackViewUrl": "{}?i={}".format(album_url, 1000000000 + n),
        "artworkUrl30": art.format(n, slug(album), 30, 30),
        "artworkUrl60": art.format(n, slug(album), 60, 60),
        "artworkUrl100": art.format(n, slug(album), 100, 100),
        "trackTimeMillis": length,
        "country": "USA",
        "primaryGenreName": "Pop",
    }


def itunes_search(query):
    term = set(words(query.get("term", [""])[0]))
    limit = int(query.get("limit", ["50"])[0])
    scored = []
    for index, song in enumerate(CATALOGUE):
        score = sum(1 for word in words(song[0]) + words(song[1]) if word in term)
        if score > 0:
            scored.append((-score, index, song))
    results = [itunes_result(index, song) for _, index, song in sorted(scored)[:limit]]
    return {"resultCount": len(results), "results": results}


def lucene_terms(query):
    """(field or None, word) for every word of a Lucene query."""
    terms = []
    pattern = r'(?:(\w+):)?(?:"((?:[^"\\]|\\.)*)"|(\S+))'
    for field, phrase, bare in re.findall(pattern, query):
        text = phrase if phrase else bare
        if not field and text in ("AND", "OR", "NOT"):
            continue
        terms.extend((field.lower() or None, word) for word in words(text.replace("\\", "")))
    return terms


def musicbrainz_recording(index, song, score):
    artist, title, _, length, releases = song
    recording = RECORDING.format(index + 1)
    return {
        "id": recording,
        "score": score,
        "title": title,
        "length": length,
        "artist-credit": [{"name": artist, "artist": {"id": "a7715e1c" + recording[8:], "name": artist}}],
        "isrcs": ["QZTV126000{:02d}".format(index + 1)],
        "releases": [
            {"id": RELEASE.format(number), "title": release_title(song, number), "status": "Official"}
            for number, _ in releases
        ],
    }


def musicbrainz_search(query):
    terms = lucene_terms(query.get("query", [""])[0])
    limit = int(query.get("limit", ["25"])[0])
    scored = []
    for index, song in enumerate(CATALOGUE):
        fields = {"artist": set(words(song[0])), "recording": set(words(song[1]))}
        either = fields["artist"] | fields["recording"]
        found = sum(1 for field, word in terms if word in fields.get(field, either))
        if terms and found:
            scored.append((-found * 100 // len(terms), index, song))
    recordings = [musicbrainz_recording(i, song, -score) for score, i, song in sorted(scored)[:limit]]
    return {"created": "2024-01-01T00:00:00.000Z", "count": len(recordings), "offset": 0, "recordings": recordings}


def musicbrainz_release(release_id):
    for song in CATALOGUE:
        for number, _ in song[4]:
            if RELEASE.format(number) == release_id:
                return {
                    "id": release_id,
                    "title": release_title(song, number),
                    "status": "Official",
                    "label-info": [{"catalog-number": "SI-{:03d}".format(number),
                                    "label": {"id": "b0a1c2d3-0000-4000-8000-000000000001",
                                              "name": "Stand-in Records"}}],
                }
    return None


def cover_art(release_id, art):
    image = "https://coverartarchive.org/release/{}/{}".format(release_id, art)
    sizes = {"250": "-250", "500": "-500", "1200": "-1200", "small": "-250", "large": "-500"}
    return {
        "images": [{
            "approved": True,
            "front": True,
            "back": False,
            "types": ["Front"],
            "id": art,
            "image": image + ".jpg",
            "thumbnails": {name: image + suffix + ".jpg" for name, suffix in sizes.items()},
        }],
        "release": "https://musicbrainz.org/release/" + release_id,
    }


def tunein_xml(status):
    return ('<?xml version="1.0" encoding="UTF-8"?><opml version="1"><head><status>{}</status>'
            "</head><body/></opml>").format(status).encode()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, options):
        super().__init__(("127.0.0.1", options.port), Handler)
        self.options = options
        self.tls = None
        if options.cert:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(options.cert, options.key)
        self.lock = threading.Lock()
        self.redirected = set()

    def handle_error(self, request, client_address):
        # Refused handshakes and clients that hang up are what the tests do on purpose.
        if not isinstance(sys.exc_info()[1], OSError):
            super().handle_error(request, client_address)

    def record(self, entry):
        if self.options.record:
            with self.lock, open(self.options.record, "a", encoding="utf-8") as out:
                out.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def first_time(self, path):
        with self.lock:
            first = path not in self.redirected
            self.redirected.add(path)
            return first


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        # A TLS client opens with a handshake record (content type 22).
        if self.server.tls is not None and self.request.recv(1, socket.MSG_PEEK) == b"\x16":
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, format, *args):
        pass

    def do_any(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        self.server.record({
            "scheme": "https" if isinstance(self.connection, ssl.SSLSocket) else "http",
            "method": self.command,
            "path": self.path,
            # http.server reads header bytes as Latin-1: back to the bytes, then UTF-8.
            "headers": {name: text(value.encode("latin-1")) for name, value in self.headers.items()},
            "body": text(body),
        })
        getattr(self, "mode_" + self.server.options.mode.replace("-", "_"))()

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.do_any
        raise AttributeError(name)

    def send(self, status, body, content_type="text/plain; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def send_json(self, value, status=200):
        self.send(status, json.dumps(value, ensure_ascii=False).encode(), JSON_TYPE)

    def own_url(self, scheme):
        return "{}://127.0.0.1:{}".format(scheme, self.server.server_address[1])

    def redirect_once(self, location):
        if self.server.first_time(self.path):
            self.send(302, b"", headers=[("Location", location)])
        else:
            self.mode_answer()

    def mode_answer(self):
        target = urlsplit(self.path)
        query = parse_qs(target.query)
        release = re.fullmatch(r"/release/([0-9a-f-]{36})/?", target.path)
        if self.command != "GET":
            self.send(200, b"ok")
        elif target.path == "/search":
            self.send(200, json.dumps(itunes_search(query), ensure_ascii=False).encode(),
                      "text/javascript; charset=utf-8")
        elif target.path == "/ws/2/recording":
            self.send_json(musicbrainz_search(query))
        elif target.path.startswith("/ws/2/release/"):
            found = musicbrainz_release(target.path[len("/ws/2/release/"):])
            if found is None:
                self.send_json({"error": "Not Found"}, 404)
            else:
                self.send_json(found)
        elif release:
            art = art_of(release.group(1))
            if art is None:
                self.send(404, b"No cover art found for release " + release.group(1).encode())
            else:
                self.send_json(cover_art(release.group(1), art))
        elif target.path == "/Playing.ashx":
            status = 403 if query.get("partnerKey", [""])[0] == "wrong" else 200
            self.send(status, tunein_xml(status), "text/xml; charset=utf-8")
        else:
            self.send(200, b"ok")

    def mode_silent(self):
        # Holds the connection until the client gives up on it.
        while self.connection.recv(4096):
            pass
        self.close_connection = True

    def mode_404(self):
        self.send(404, b"Not Found")

    def mode_503(self):
        self.send(503, b"Service Unavailable", headers=[("Retry-After", str(self.server.options.retry_after))])

    def mode_invalid(self):
        self.send(200, b'{"results": [', JSON_TYPE)

    def mode_wrongshape(self):
        self.send(200, WRONG_SHAPE, JSON_TYPE)

    def mode_huge(self):
        self.send_huge(sized=True)

    def mode_huge_unsized(self):
        self.send_huge(sized=False)

    def send_huge(self, sized):
        self.send_response(200)
        self.send_header("Content-Type", JSON_TYPE)
        if sized:
            self.send_header("Content-Length", str(HUGE_BYTES))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        item = b'{"trackName": "' + b"x" * 1000 + b'"}, '
        chunk = item * (65536 // len(item))
        head = b'{"results": ['
        self.wfile.write(head)
        left = HUGE_BYTES - len(head) - 2
        while left > 0:
            piece = chunk[:left]
            self.wfile.write(piece)
            left -= len(piece)
        self.wfile.write(b"]}")

    def mode_redirect_https(self):
        self.redirect_once(self.own_url("https") + self.path)

    def mode_redirect_http(self):
        self.redirect_once(self.own_url("http") + self.path)

    def mode_redirect_ftp(self):
        self.redirect_once("ftp://127.0.0.1/x")

    def mode_redirect_loop(self):
        target = urlsplit(self.path)
        hops = int(parse_qs(target.query).get("hop", ["0"])[0])
        self.send(302, b"", headers=[("Location", "{}{}?hop={}".format(
            self.own_url("https"), quote(target.path), hops + 1))])


MODES = sorted(name[len("mode_"):].replace("_", "-") for name in dir(Handler) if name.startswith("mode_"))


def main():
    parser = argparse.ArgumentParser(description="Loopback stand-in for the web services of today.")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--mode", default="answer", choices=MODES)
    parser.add_argument("--record")
    parser.add_argument("--retry-after", type=int, default=120)
    options = parser.parse_args()
    if bool(options.cert) != bool(options.key):
        parser.error("--cert and --key go together")
    server = Server(options)
    print("PORT {}".format(server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
