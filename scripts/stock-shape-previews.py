#!/usr/bin/env python3
# Usage: scripts/stock-shape-previews.py PlugIns/StockShapeLists/Resources
# Writes the tool box previews of the stock shapes as small vector PDFs.
import math, os, sys
out = sys.argv[1]
S = 24.0  # page size in points
M = 3.0   # margin
def P(u, v):
    # unit square (y down) to page (y up)
    return (M + u * (S - 2*M), S - M - v * (S - 2*M))
def ellipse(cx, cy, rx, ry, a0=0, a1=360, n=48, cw=False):
    pts = []
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return pts
def poly(pts, closed=True):
    return (pts, closed)
def star(n, inner):
    h = math.pi / n
    pts = []
    for k in range(n):
        pts.append((0.5 + 0.5 * math.sin(2*k*h), 0.5 - 0.5 * math.cos(2*k*h)))
        pts.append((0.5 + 0.5*inner*math.sin((2*k+1)*h), 0.5 - 0.5*inner*math.cos((2*k+1)*h)))
    return pts
def rounded(r, inv=False, n=10):
    pts = []
    corners = [(1-r, r, 0, 90), (r, r, 90, 180), (r, 1-r, 180, 270), (1-r, 1-r, 270, 360)]
    if inv:
        corners = [(1, 0, 180, 270), (0, 0, 270, 360), (0, 1, 0, 90), (1, 1, 90, 180)]
        for cx, cy, a0, a1 in corners:
            for i in range(n + 1):
                a = math.radians(a1 - (a1 - a0) * i / n)
                pts.append((cx + r*math.cos(a), cy - r*math.sin(a)))
        return pts
    for cx, cy, a0, a1 in corners:
        for i in range(n + 1):
            a = math.radians(a0 + (a1 - a0) * i / n)
            pts.append((cx + r*math.cos(a), cy - r*math.sin(a)))
    return pts
def tri(x0, y0, x1, y1):
    return [((x0+x1)/2, y0), (x0, y1), (x1, y1)]
def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
a = 0.2; b = 0.5*a
shapes = {
 'Rectangle': [poly(rect(0, 0.15, 1, 0.85))],
 'Oval': [poly(ellipse(0.5, 0.5, 0.5, 0.4))],
 'Caro': [poly([(0.5, 0), (0, 0.5), (0.5, 1), (1, 0.5)])],
 'Triangle': [poly(tri(0, 0.05, 1, 0.95))],
 'TriangleBottomRight': [poly([(1, 1), (1, 0), (0, 1)])],
 'Arc': [poly(ellipse(0.5, 0.5, 0.5, 0.5, 0, 270) + [(0.5, 0.5)])],
 'DoubleCircle': [poly(ellipse(0.5, 0.5, 0.5, 0.5)), poly(ellipse(0.5, 0.5, 0.3, 0.3))],
 'DoubleTriangle': [poly(tri(0, 0.05, 1, 0.95)), poly(tri(0.27, 0.5, 0.73, 0.83))],
 'DoubleRectangle': [poly(rect(0, 0.1, 1, 0.9)), poly(rect(0.25, 0.3, 0.75, 0.7))],
 'RoundedCorner': [poly(ellipse(0, 1, 1, 1, 0, 90) + [(0, 1)])],
 'Corner': [poly([(0.5, 0), (0.5, 0.5), (0, 0.5), (0, 1), (1, 1), (1, 0)])],
 'Octagon': [poly([(0.5 + 0.5*math.sin(2*math.pi*(i+0.5)/8), 0.5 - 0.5*math.cos(2*math.pi*(i+0.5)/8)) for i in range(8)])],
 'RoundedEdgedRectangle': [poly(rounded(0.25))],
 'RectangleWithFlattedCorner': [poly([(0, a), (0, 1-a), (b, 1-a), (a, 1-b), (a, 1), (1-a, 1), (1-a, 1-b), (1-b, 1-a), (1, 1-a), (1, a), (1-b, a), (1-a, b), (1-a, 0), (a, 0), (a, b), (b, a)])],
 'Star': [poly(star(5, 0.5 * math.cos(math.pi/5)))],
 'LineDiagonalCross': [poly([(0, 0), (1, 1)], False), poly([(1, 0), (0, 1)], False)],
 'LineCross': [poly([(0.5, 0), (0.5, 1)], False), poly([(0, 0.5), (1, 0.5)], False)],
 'LineEdged': [poly([(1, 0), (1, 1), (0, 1)], False)],
 'LineWithThreeSidesOfARect': [poly([(0, 0), (1, 0), (1, 1), (0, 1)], False)],
 'LinesMultiple': [poly([(0, v), (1, v)], False) for v in (0.1, 0.5, 0.9)],
 'LineArc': [poly(ellipse(0.5, 0.5, 0.5, 0.5, 0, 270), False)],
 'LineWithVariableEdge': [poly([(0, 1), (0.5, 0), (1, 1)], False)],
}
def content(paths, cross):
    ops = ['0 0 0 RG 1.2 w 1 j 1 J']
    for pts, closed in paths:
        x, y = P(*pts[0]); ops.append('%.3f %.3f m' % (x, y))
        for p in pts[1:]:
            x, y = P(*p); ops.append('%.3f %.3f l' % (x, y))
        if closed: ops.append('h')
    ops.append('S')
    if cross:
        ops.append('0.6 w')
        for (u0, v0), (u1, v1) in (((0, 0), (1, 1)), ((1, 0), (0, 1))):
            x0, y0 = P(u0, v0); x1, y1 = P(u1, v1)
            ops.append('%.3f %.3f m %.3f %.3f l S' % (x0, y0, x1, y1))
    return '\n'.join(ops).encode()
def write_pdf(path, stream):
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>',
            b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            ('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Contents 4 0 R /Resources << >> >>' % (S, S)).encode(),
            b'<< /Length ' + str(len(stream)).encode() + b' >>\nstream\n' + stream + b'\nendstream']
    data = b'%PDF-1.4\n'; offs = []
    for i, o in enumerate(objs):
        offs.append(len(data)); data += ('%d 0 obj\n' % (i+1)).encode() + o + b'\nendobj\n'
    x = len(data)
    data += ('xref\n0 %d\n0000000000 65535 f \n' % (len(objs)+1)).encode()
    for o in offs: data += ('%010d 00000 n \n' % o).encode()
    data += ('trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs)+1, x)).encode()
    open(path, 'wb').write(data)
for name, paths in shapes.items():
    write_pdf(os.path.join(out, name + '.pdf'), content(paths, False))
    if not name.startswith('Line'):
        write_pdf(os.path.join(out, 'Crossed' + name + '.pdf'), content(paths, True))
write_pdf(os.path.join(out, 'DefaultClipImage.pdf'), content([], True).replace(b'\nS\n', b'\n'))
