"""pyftpdlib whose data connections read at most a given number of bytes a
second: a slow web server for the upload tests.

Arguments: port, first passive port, last passive port, user, password,
folder, bytes a second."""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

port, first, last, user, password, folder, limit = sys.argv[1:8]


class SlowData(ThrottledDTPHandler):
    read_limit = int(limit)


class Handler(FTPHandler):
    dtp_handler = SlowData
    passive_ports = range(int(first), int(last) + 1)
    authorizer = DummyAuthorizer()


Handler.authorizer.add_user(user, password, folder, perm="elradfmwMT")
FTPServer(("127.0.0.1", int(port)), Handler).serve_forever()
