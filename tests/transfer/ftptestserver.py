"""A real FTP server for the transfer tests and the transfer benchmark.

Serves one user with full rights on a home folder, on 127.0.0.1 and a port the system picks, and
prints "PORT <number>" on its standard output once it listens. It runs until its standard input
closes or it is stopped.

  --events FILE    a line "LOGIN <user>" is added to FILE at every successful login
  --cut-after N    every data connection is closed after N bytes, in either direction
  --tls-dir DIR    explicit FTPS, required on control and data connections, with a self-signed
                   certificate for 127.0.0.1 made now and written to DIR/cert.pem
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class CuttingDTPHandler(ThrottledDTPHandler):
    """Breaks every data connection after `cut_after` bytes, as a failing network would."""

    cut_after = 0

    def _cut(self):
        self._resp = ("426 Connection closed; transfer aborted.", logging.info)
        self.close()

    def send(self, data):
        left = self.cut_after - self.tot_bytes_sent
        sent = super().send(data[:left]) if left > 0 else 0
        if self.tot_bytes_sent >= self.cut_after:
            self._cut()
        return sent

    def handle_read(self):
        super().handle_read()
        if not self._closed and self.tot_bytes_received >= self.cut_after:
            self._cut()

    handle_read_event = handle_read


def make_certificate(folder):
    from OpenSSL import crypto

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.set_version(2)
    cert.set_serial_number(int.from_bytes(os.urandom(8), "big"))
    cert.get_subject().CN = "127.0.0.1"
    cert.set_issuer(cert.get_subject())
    cert.gmtime_adj_notBefore(-3600)
    cert.gmtime_adj_notAfter(24 * 3600)
    cert.set_pubkey(key)
    cert.add_extensions([
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
        crypto.X509Extension(b"keyUsage", True, b"digitalSignature, keyEncipherment, keyCertSign"),
        crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
    ])
    cert.sign(key, "sha256")
    cert_path = os.path.join(folder, "cert.pem")
    key_path = os.path.join(folder, "key.pem")
    with open(cert_path, "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    with open(key_path, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    return cert_path, key_path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--events")
    parser.add_argument("--cut-after", type=int, default=0)
    parser.add_argument("--tls-dir")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    logging.basicConfig(level=logging.DEBUG if args.verbose else logging.CRITICAL, stream=sys.stderr)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")

    if args.tls_dir:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        from OpenSSL import SSL

        cert_path, key_path = make_certificate(args.tls_dir)
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.use_certificate_chain_file(cert_path)
        context.use_privatekey_file(key_path)
        context.set_options(TLS_FTPHandler.ssl_options)
        # TLS 1.3 sends its session tickets after the handshake. A client that only sends on a
        # data connection (an upload) leaves them unread and its close then resets the connection,
        # which throws away the end of the upload before this server has read it, while the server
        # still reports the transfer complete. TLS 1.2 sends nothing after the handshake.
        context.set_max_proto_version(SSL.TLS1_2_VERSION)
        # Clients resume the control connection's session on the data connections; OpenSSL
        # refuses that without a session id context.
        context.set_session_id(b"kodeskrin-ftp-test")

        class DataHandler(TLS_DTPHandler):
            # libcurl starts the TLS handshake on a data connection as soon as it is open, before
            # it sends RETR or STOR; pyftpdlib would close such a connection as unused.
            def readable(self):
                return self._ssl_accepting or super().readable()

        class Handler(TLS_FTPHandler):
            ssl_context = context
            dtp_handler = DataHandler
            tls_control_required = True
            tls_data_required = True
    else:
        class Handler(FTPHandler):
            pass

    Handler.authorizer = authorizer
    if args.events:
        # Written before the next command is answered, so a client that is done can count its logins.
        def on_login(self, username):
            with open(args.events, "a") as f:
                f.write("LOGIN %s\n" % username)

        Handler.on_login = on_login
    # A refused login is answered at once; the tests try several.
    Handler.auth_failed_timeout = 0
    if args.cut_after > 0:
        CuttingDTPHandler.cut_after = args.cut_after
        Handler.dtp_handler = CuttingDTPHandler

    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)

    # The test closes our standard input to stop us, or simply ends.
    def watch_input():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_input, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
