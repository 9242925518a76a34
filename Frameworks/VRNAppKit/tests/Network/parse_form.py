#!/usr/bin/env python3
"""Parses a saved request's multipart body with the standard e-mail parser
and prints {"fields": {name: value}, "userAgent": ...} as JSON."""
import base64, email.parser, email.policy, json, sys

with open(sys.argv[1]) as f:
    request = json.load(f)
headers = request['headers']
content_type = headers.get('Content-Type') or headers.get('content-type')
raw = b'Content-Type: ' + content_type.encode() + b'\r\n\r\n' + base64.b64decode(request['body'])
message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(raw)
fields = {}
if message.is_multipart():
    for part in message.iter_parts():
        name = part.get_param('name', header='content-disposition')
        fields[name] = part.get_payload(decode=True).decode('utf-8')
print(json.dumps({'multipart': message.is_multipart(), 'fields': fields,
                  'userAgent': headers.get('User-Agent', '')}))
