"""A small HTTPS server for the update tests, started and stopped by the test itself.

usage: https_test_server.py DIR
DIR holds cert.pem and key.pem (the server's chain and key) and routes.json, which is read again for
every request: {"/path": {"status": 200, "body": "text" | "file": "/abs/path", "headers": {...},
"no_length": false, "hang": false, "bytes": N, "chunk": N, "delay_ms": N}}. Every request line is
appended to DIR/requests.log. The port is printed on the first line of standard output.
"""
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time

DIR = sys.argv[1]


def routes():
    with open(os.path.join(DIR, "routes.json"), encoding="utf-8") as f:
        return json.load(f)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        with open(os.path.join(DIR, "requests.log"), "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        path = self.path.split("?", 1)[0]
        route = routes().get(path)
        if route is None:
            self.send_response(404)
            self.send_header("Content-Length", "9")
            self.end_headers()
            self.wfile.write(b"not found")
            return
        if route.get("hang"):
            time.sleep(60)
            return
        if "file" in route:
            with open(route["file"], "rb") as f:
                body = f.read()
        elif "bytes" in route:
            body = None
        else:
            body = route.get("body", "").encode("utf-8")
        length = len(body) if body is not None else route["bytes"]
        self.send_response(route.get("status", 200))
        for k, v in route.get("headers", {}).items():
            self.send_header(k, v)
        if not route.get("no_length"):
            self.send_header("Content-Length", str(length))
        self.end_headers()
        chunk = route.get("chunk", 65536)
        delay = route.get("delay_ms", 0) / 1000.0
        try:
            if body is None:
                block = b"x" * chunk
                sent = 0
                while sent < length:
                    n = min(chunk, length - sent)
                    self.wfile.write(block[:n])
                    sent += n
                    if delay:
                        time.sleep(delay)
            else:
                for i in range(0, len(body), chunk):
                    self.wfile.write(body[i:i + chunk])
                    if delay:
                        time.sleep(delay)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def exit_with_parent():
    # The test program holds our standard input open; when it ends, however it ends, so do we.
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    threading.Thread(target=exit_with_parent, daemon=True).start()
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(DIR, "cert.pem"), os.path.join(DIR, "key.pem"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
