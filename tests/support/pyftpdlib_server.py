"""pyftpdlib on loopback for the upload tests: one account on one folder, a
range of passive ports, and as asked data connections that read at most a
number of bytes a second (a slow web server), or explicit TLS (RFC 4217)
required on the control and the data connections."""
import argparse

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

arguments = argparse.ArgumentParser()
arguments.add_argument("--port", type=int, required=True)
arguments.add_argument("--passive", type=int, nargs=2, required=True, metavar=("FIRST", "LAST"))
arguments.add_argument("--user", required=True)
arguments.add_argument("--password", required=True)
arguments.add_argument("--folder", required=True)
arguments.add_argument("--read-limit", type=int, default=0, help="bytes a second")
arguments.add_argument("--certificate", help="a PEM certificate: TLS required")
arguments.add_argument("--key", help="the certificate's private key")
options = arguments.parse_args()

if options.certificate:
    from pyftpdlib.handlers import TLS_FTPHandler

    class Handler(TLS_FTPHandler):
        certfile = options.certificate
        keyfile = options.key
        tls_control_required = True
        tls_data_required = True
else:
    class Handler(FTPHandler):
        pass

if options.read_limit:
    class SlowData(ThrottledDTPHandler):
        read_limit = options.read_limit

    Handler.dtp_handler = SlowData

Handler.passive_ports = range(options.passive[0], options.passive[1] + 1)
Handler.authorizer = DummyAuthorizer()
Handler.authorizer.add_user(options.user, options.password, options.folder, perm="elradfmwMT")
FTPServer(("127.0.0.1", options.port), Handler).serve_forever()
