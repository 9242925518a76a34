#!/usr/bin/env python3
"""A loopback HTTP server for the network tests.

Saves each POST as <folder>/request-N.json (path, headers, body in base64)
and answers with <folder>/reply: its first line is the status, the rest the
body (200 and an empty body when the file is missing). Prints its port.
"""
import base64, http.server, json, os, sys, threading

folder = sys.argv[1]
lock = threading.Lock()
count = [0]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get('Content-Length', '0'))
        body = self.rfile.read(length)
        with lock:
            count[0] += 1
            n = count[0]
        with open(os.path.join(folder, 'request-%d.json' % n), 'w') as f:
            json.dump({'path': self.path, 'headers': dict(self.headers.items()),
                       'body': base64.b64encode(body).decode()}, f)
        status, reply = 200, b''
        path = os.path.join(folder, 'reply')
        if os.path.exists(path):
            with open(path, 'rb') as f:
                first, _, reply = f.read().partition(b'\n')
                status = int(first)
        self.send_response(status)
        self.send_header('Content-Length', str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
