#include "PDFContext.h"

#include "Graphics/GlyphRun.h"
#include "Graphics/Image.h"
#include "Graphics/Pattern.h"
#include "Graphics/PictureReading.h"
#include "Graphics/PlacedPDFPage.h"
#include "PDF/PDFContextObserver.h"
#include "PDF/PDFDataConsumer.h"
#include "PDF/PDFFont.h"
#include "PDF/PDFResources.h"
#include "PDF/PDFShadowRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace platform {

namespace {

// What the content stream's graphics state currently holds, as far as this
// writer set it lazily; an invalid colour, a NaN or a negative entry means
// "unknown" and forces the next paint to set it. The line parameters are
// set just before a stroke, and only where they differ from what the stream
// holds: drawing code sets them for every path, the stream needs them once.
struct Emitted
{
    Color fill;
    Color stroke;
    QByteArray extGState;
    double fillAlpha = std::nan("");
    double strokeAlpha = std::nan("");
    BlendMode blend = BlendMode::Normal;
    double lineWidth = std::nan("");
    int cap = -1;
    int join = -1;
    double miterLimit = std::nan("");
    bool dashKnown = false;
    double dashPhase = 0;
    std::vector<double> dash;

    // A page's content stream starts with the standard's initial state.
    static Emitted pageDefaults()
    {
        Emitted e;
        e.fillAlpha = 1;
        e.strokeAlpha = 1;
        e.lineWidth = 1;
        e.cap = 0;
        e.join = 0;
        e.miterLimit = 10;
        e.dashKnown = true;
        return e;
    }
};

// Assigns a colour unless the target already holds it, space, pattern and
// components alike: drawing code saves the same colours again and again,
// and the comparison spares the copy of the components and the counts of
// the shared space.
void assignColor(Color &to, const Color &from)
{
    if (to.colorSpace() != from.colorSpace() || to.alpha() != from.alpha() ||
        to.pattern() != from.pattern() || to.components() != from.components())
        to = from;
}

struct GState
{
    AffineTransform ctm;
    Color fill = Color::black();
    Color stroke = Color::black();
    double lineWidth = 1;
    LineCapStyle cap = LineCapStyle::Butt;
    LineJoinStyle join = LineJoinStyle::Miter;
    double miterLimit = 10;
    double dashPhase = 0;
    std::vector<double> dash;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    bool antialias = true;
    Size shadowOffset;
    double shadowBlur = 0;
    Color shadowColor;
    // Where the content stood when this level was saved.
    qsizetype saveOffset = 0;
    // (GStateStack::copyInto copies each member: a new one goes there too.)
};

// The graphics state stack of a canvas. Drawing code saves and restores
// around nearly every object, so a restored level keeps its storage (its
// colours' components, its dash array) for the next save to copy into
// instead of giving it back and asking for it again.
class GStateStack
{
public:
    size_t size() const { return m_size; }
    GState &back() { return m_slots[m_size - 1]; }
    const GState &back() const { return m_slots[m_size - 1]; }
    GState &operator[](size_t index) { return m_slots[index]; }
    // A level on top holding a copy of the given state.
    void push_back(const GState &state)
    {
        if (m_size < m_slots.size()) {
            if (&state != &m_slots[m_size])
                copyInto(m_slots[m_size], state);
        } else {
            m_slots.push_back(state); // a copy of one of its own elements is allowed
        }
        ++m_size;
    }
    void emplace_back() { push_back(GState()); }
    // The top level copied onto a new one.
    void pushCopyOfTop() { push_back(m_slots[m_size - 1]); }
    void pop_back() { --m_size; }

private:
    // A reused slot mostly holds the colours and dash array it is to get
    // (drawing code saves the same state again and again): those are
    // compared before they are copied, which spares their shared spaces'
    // counts and their arrays.
    static void copyInto(GState &to, const GState &from)
    {
        to.ctm = from.ctm;
        assignColor(to.fill, from.fill);
        assignColor(to.stroke, from.stroke);
        to.lineWidth = from.lineWidth;
        to.cap = from.cap;
        to.join = from.join;
        to.miterLimit = from.miterLimit;
        to.dashPhase = from.dashPhase;
        if (to.dash != from.dash)
            to.dash = from.dash;
        to.alpha = from.alpha;
        to.blend = from.blend;
        to.antialias = from.antialias;
        to.shadowOffset = from.shadowOffset;
        to.shadowBlur = from.shadowBlur;
        assignColor(to.shadowColor, from.shadowColor);
        to.saveOffset = from.saveOffset;
    }

    std::vector<GState> m_slots;
    size_t m_size = 0;
};

enum class PathOp : uint8_t { Move, Line, Curve, Close };

// A content stream being drawn with its resources: a page, a transparency
// layer or the cell of a tiling pattern. Path points are kept in the canvas's
// base space (already mapped by the CTM when added); the content stream's own
// CTM is always the base space except inside a q/Q pair around one operation.
//
// Drawing code saves and restores the graphics state around nearly every
// object; the stream needs a "q" and "Q" only around what it cannot set
// back itself. Colours, alpha, blend mode and line state are written lazily
// where a paint needs them, and what the stream holds is known at every
// point (`emitted`), so a level that changes only those writes no save:
// after its restore the stream keeps what it holds, and the next paint
// writes what differs from the restored state. A clip (or the flatness)
// cannot be taken back without "Q": the level that sets one writes its "q"
// first.
struct Canvas
{
    enum class Kind { Page, Layer, PatternCell } kind = Kind::Page;
    QByteArray content;
    std::map<QByteArray, std::map<QByteArray, PDFReference>>
        resources; // category -> name -> object
    GStateStack stack;
    // What the stream holds at the end of the content.
    Emitted emitted;
    // A saved level with what the stream held at a point of it.
    struct LevelState
    {
        size_t level;
        Emitted emitted;
    };
    // The levels whose "q" is in the content, innermost last, each with what
    // the stream held when it was written: its "Q" brings that back.
    std::vector<LevelState> writtenSaves;
    // The levels since whose save the stream's state changed, innermost
    // last, each with what it held at the save (taken at the first change):
    // a level whose content goes back out brings that back. A level that
    // keeps its content hands its entry to the level below, whose save saw
    // the same state unless that level has an entry of its own.
    std::vector<LevelState> changedLevels;
    // The end of the last painting operator in the content. A restore with
    // no painting since its save takes all written since the save back out
    // of the content: clips and state changes that paint nothing change
    // nothing on the page.
    qsizetype paintEnd = 0;
    std::vector<PathOp> ops;
    std::vector<Point> points;
    Rect bounds; // of a layer's form (base space)
    // Of a layer: the state at begin, applied when the group is painted.
    double layerAlpha = 1;
    BlendMode layerBlend = BlendMode::Normal;

    // In a draft, where the names of resources go into the content: before
    // the byte at `offset`, the name of request `request`.
    struct NameSlot
    {
        qsizetype offset;
        int request;
    };
    std::vector<NameSlot> nameSlots;

    GState &state() { return stack.back(); }

    // To be called before `emitted` changes.
    void willChangeEmitted()
    {
        const size_t level = stack.size() - 1;
        if (level > 0 && (changedLevels.empty() || changedLevels.back().level != level))
            changedLevels.push_back({level, emitted});
    }

    // The content, for an operator that changes what a restore must take
    // back and the stream cannot set back itself: the current level's "q"
    // is written first.
    QByteArray &contentChangingState()
    {
        const size_t level = stack.size() - 1;
        if (level > 0 && (writtenSaves.empty() || writtenSaves.back().level != level)) {
            writtenSaves.push_back({level, emitted});
            content.append("q\n");
        }
        return content;
    }

    void save()
    {
        stack.pushCopyOfTop();
        stack.back().saveOffset = content.size();
    }

    void restore()
    {
        const size_t level = stack.size() - 1;
        const bool wroteSave = !writtenSaves.empty() && writtenSaves.back().level == level;
        const bool changed = !changedLevels.empty() && changedLevels.back().level == level;
        if (paintEnd <= stack.back().saveOffset) {
            // Nothing painted: the content goes back to the save, and the
            // stream to what it held there.
            content.truncate(stack.back().saveOffset);
            while (!nameSlots.empty() && nameSlots.back().offset >= content.size())
                nameSlots.pop_back();
            if (changed) {
                emitted = std::move(changedLevels.back().emitted);
                changedLevels.pop_back();
            }
        } else {
            if (wroteSave) {
                content.append("Q\n");
                emitted = std::move(writtenSaves.back().emitted);
            }
            if (changed) {
                const size_t below = level - 1;
                const size_t count = changedLevels.size();
                if (below > 0 && (count < 2 || changedLevels[count - 2].level != below))
                    changedLevels.back().level = below;
                else
                    changedLevels.pop_back();
            }
        }
        if (wroteSave)
            writtenSaves.pop_back();
        stack.pop_back();
    }
};

// Appends bytes at the end of a content stream. QByteArray::append goes
// through insert(), which costs more than the few bytes of an operator; the
// stream takes millions of them.
void appendBytes(QByteArray &out, const char *bytes, qsizetype count)
{
    const qsizetype at = out.size();
    out.resize(at + count);
    std::memcpy(out.data() + at, bytes, size_t(count));
}

template <size_t N> void appendBytes(QByteArray &out, const char (&literal)[N])
{
    appendBytes(out, literal, qsizetype(N - 1));
}

void appendNumber(QByteArray &out, double value)
{
    PDFObject::appendReal(out, value);
}

// A transform that keeps lengths and angles (a rotation or reflection with a
// translation): a path stroked in its base space with the same line width
// and dash lengths looks the same.
bool isIsometry(const AffineTransform &t)
{
    constexpr double Tolerance = 1e-12;
    return std::fabs(t.m11 * t.m11 + t.m12 * t.m12 - 1) < Tolerance &&
           std::fabs(t.m21 * t.m21 + t.m22 * t.m22 - 1) < Tolerance &&
           std::fabs(t.m11 * t.m21 + t.m12 * t.m22) < Tolerance;
}

void appendMatrix(QByteArray &out, const AffineTransform &t)
{
    char matrix[6 * (PDFObject::MaxRealLength + 1) + 3];
    char *p = matrix;
    for (double v : {t.m11, t.m12, t.m21, t.m22, t.tX, t.tY}) {
        p = PDFObject::formatReal(p, v);
        *p++ = ' ';
    }
    std::memcpy(p, "cm\n", 3);
    out.append(matrix, p + 3 - matrix);
}

PDFObject numbers(const std::vector<double> &values)
{
    PDFObject array = PDFObject::array();
    for (double v : values)
        array.append(PDFObject(v));
    return array;
}

Rect pointBounds(const std::vector<Point> &points)
{
    if (points.empty())
        return {};
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Point &p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect transformedBounds(const AffineTransform &t, const Rect &r)
{
    return pointBounds(
        {t.transformPoint({r.minX(), r.minY()}), t.transformPoint({r.maxX(), r.minY()}),
         t.transformPoint({r.maxX(), r.maxY()}), t.transformPoint({r.minX(), r.maxY()})});
}

} // namespace

// A font draft fonts share: the file and face it was read from.
using FontKey = std::pair<QString, int>;

struct PDFDraftFonts::Impl
{
    std::mutex mutex;
    std::map<FontKey, std::shared_ptr<const PDFFont>> fonts; // null: cannot be read
};

PDFDraftFonts::PDFDraftFonts() : d(new Impl) {}

PDFDraftFonts::~PDFDraftFonts() = default;

std::shared_ptr<const PDFFont> PDFDraftFonts::font(const QString &file, int faceIndex)
{
    const std::lock_guard lock(d->mutex);
    const FontKey key(file, faceIndex);
    auto it = d->fonts.find(key);
    if (it == d->fonts.end())
        it = d->fonts
                 .emplace(key, std::shared_ptr<const PDFFont>(PDFFont::fromFile(
                                   file, faceIndex, [] { return PDFReference(); })))
                 .first;
    return it->second;
}

namespace {

// What a page draft asks of the file's resources, in the order drawing into
// the file would ask (the order gives names and object numbers). A draft's
// resource is named by its request's index until the page is joined.
struct DraftRequest
{
    PDFResourceKind kind = PDFResourceKind::ColorSpace;
    ColorSpacePtr space;    // ColorSpace
    double fillAlpha = 1;   // ExtGState
    double strokeAlpha = 1; // ExtGState
    BlendMode blend = BlendMode::Normal;
    std::optional<Image> image; // Image
    FontKey font;               // Font
    bool fontRead = false;      // Font: whether the draft could read it
};

struct DraftState
{
    std::shared_ptr<PDFDraftFonts> fonts;
    std::vector<DraftRequest> requests;
    std::map<std::array<int, 3>, int> extGStates; // request by key
    // The draft's own font of each font it asked for, with the glyphs the
    // page used, and the request that asked for it.
    struct PageFont
    {
        std::unique_ptr<PDFFont> font;
        int request = -1;
    };
    std::map<FontKey, PageFont> pageFonts;
    bool unusable = false;

    PDFResource add(DraftRequest request)
    {
        const int index = int(requests.size());
        const PDFResourceKind kind = request.kind;
        requests.push_back(std::move(request));
        return resource(kind, index);
    }
    static PDFResource resource(PDFResourceKind kind, int index)
    {
        // A name of no other request of the draft; the reference holds the index.
        return {kind, QByteArray::number(index), PDFReference{index + 1, 0}};
    }
};

} // namespace

struct PDFContext::Impl
{
    Options options;
    std::unique_ptr<PDFWriter> writer;       // null in a draft
    std::unique_ptr<PDFResources> resources; // null in a draft
    std::unique_ptr<DraftState> draft;       // a draft's only
    PDFReference pagesReference;
    std::vector<PDFReference> pageReferences;
    PDFPageBoxes pageBoxes;
    std::deque<Canvas> canvases; // innermost last (a deque: pushing keeps references valid)
    bool closed = false;
    bool pageOpen = false;
    // The last page's content buffer, kept for the next page so that its
    // memory is not given back and asked for again on every page.
    QByteArray spareContent;

    // What an installed observer asked to hear of this context's pages.
    std::function<void(PDFPageBoxes &)> willBeginPage;
    PDFContext *owner = nullptr;

    Impl(PDFContextObserver::Attachment attachment, Options o)
        : options(std::move(o)),
          writer(std::make_unique<PDFWriter>(std::move(attachment.consumer), options.writer)),
          resources(std::make_unique<PDFResources>(*writer)),
          willBeginPage(std::move(attachment.willBeginPage))
    {
        pagesReference = writer->allocate();
    }

    explicit Impl(std::shared_ptr<PDFDraftFonts> fonts) : draft(std::make_unique<DraftState>())
    {
        draft->fonts = std::move(fonts);
    }

    // A page's canvas, its content in the buffer given (emptied).
    static Canvas newPage(const Rect &mediaBox, QByteArray buffer)
    {
        Canvas page;
        page.stack.emplace_back();
        page.emitted = Emitted::pageDefaults();
        page.bounds = mediaBox;
        page.content = std::move(buffer);
        page.content.resize(0);
        return page;
    }

    bool drawing() const { return !canvases.empty() && !closed && !(draft && draft->unusable); }

    // In a draft, marks it unusable and answers true: the caller draws
    // nothing more.
    bool draftCannotSettle()
    {
        if (!draft)
            return false;
        draft->unusable = true;
        return true;
    }

    // --- resources, from the file's or asked for by a draft

    PDFResource colorSpaceResource(const ColorSpacePtr &space)
    {
        if (!draft)
            return resources->colorSpace(space);
        DraftRequest request;
        request.space = space;
        return draft->add(std::move(request));
    }

    PDFResource extGStateResource(double fillAlpha, double strokeAlpha, BlendMode blend)
    {
        if (!draft)
            return resources->extGState(fillAlpha, strokeAlpha, blend);
        const auto key = PDFResources::extGStateKey(fillAlpha, strokeAlpha, blend);
        const auto found = draft->extGStates.find(key);
        if (found != draft->extGStates.end())
            return DraftState::resource(PDFResourceKind::ExtGState, found->second);
        DraftRequest request;
        request.kind = PDFResourceKind::ExtGState;
        request.fillAlpha = fillAlpha;
        request.strokeAlpha = strokeAlpha;
        request.blend = blend;
        const PDFResource resource = draft->add(std::move(request));
        draft->extGStates.emplace(key, resource.reference.number - 1);
        return resource;
    }

    PDFResource imageResource(const Image &image)
    {
        if (!draft)
            return resources->image(image);
        DraftRequest request;
        request.kind = PDFResourceKind::Image;
        request.image = image;
        return draft->add(std::move(request));
    }

    // The font of a run and its resource (the reference null when the font
    // cannot be read).
    PDFFont *fontResource(const QString &file, int faceIndex, PDFResource &resource)
    {
        resource.kind = PDFResourceKind::Font;
        if (!draft) {
            PDFFont *font = resources->font(file, faceIndex, &resource.name);
            resource.reference = font ? font->reference() : PDFReference();
            return font;
        }
        const FontKey key(file, faceIndex);
        auto it = draft->pageFonts.find(key);
        if (it == draft->pageFonts.end()) {
            DraftState::PageFont entry;
            if (const std::shared_ptr<const PDFFont> shared = draft->fonts->font(file, faceIndex))
                entry.font = shared->withNoUses();
            DraftRequest request;
            request.kind = PDFResourceKind::Font;
            request.font = key;
            request.fontRead = entry.font != nullptr;
            entry.request = int(draft->requests.size());
            draft->add(std::move(request));
            it = draft->pageFonts.emplace(key, std::move(entry)).first;
        }
        resource = it->second.font ? DraftState::resource(PDFResourceKind::Font, it->second.request)
                                   : PDFResource{PDFResourceKind::Font, {}, {}};
        return it->second.font.get();
    }

    // Writes a resource's name into a canvas's content; a draft notes where
    // the name goes.
    void appendName(Canvas &c, const PDFResource &resource)
    {
        if (draft)
            c.nameSlots.push_back({c.content.size(), resource.reference.number - 1});
        else
            c.content.append(resource.name);
    }
    Canvas &canvas() { return canvases.back(); }
    GState &state() { return canvases.back().state(); }
    // The content, for paints and for the state this writer keeps track of.
    QByteArray &out() { return canvases.back().content; }
    // Marks the end of a painting operator just appended.
    void painted() { canvases.back().paintEnd = canvases.back().content.size(); }

    // Names a resource in the current canvas's resource dictionary.
    void use(const PDFResource &resource)
    {
        canvas().resources[PDFResource::category(resource.kind)][resource.name] =
            resource.reference;
    }

    static PDFObject resourceDictionary(const Canvas &c)
    {
        PDFObject dictionary = PDFObject::dictionary();
        for (const auto &[category, entries] : c.resources) {
            PDFObject named = PDFObject::dictionary();
            for (const auto &[name, reference] : entries)
                named.set(name, reference);
            dictionary.set(category, named);
        }
        return dictionary;
    }

    // --- colours and graphics states

    // Appends the operators that make a colour current (without alpha).
    void appendColorOperators(Canvas &c, const Color &color, bool stroke)
    {
        QByteArray &ops = c.content;
        const ColorSpacePtr &space = color.colorSpace();
        auto components = [&] {
            for (double v : color.components()) {
                appendNumber(ops, std::clamp(v, 0.0, 1.0));
                ops.append(' ');
            }
        };
        switch (space->kind()) {
        case ColorSpace::Kind::DeviceGray:
            components();
            ops.append(stroke ? "G\n" : "g\n");
            return;
        case ColorSpace::Kind::DeviceRGB:
            components();
            ops.append(stroke ? "RG\n" : "rg\n");
            return;
        case ColorSpace::Kind::DeviceCMYK:
            components();
            ops.append(stroke ? "K\n" : "k\n");
            return;
        case ColorSpace::Kind::Pattern: {
            if (draftCannotSettle())
                return;
            const PDFResource pattern = patternResource(color.pattern());
            if (pattern.isNull())
                return;
            use(pattern);
            ops.append(stroke ? "/Pattern CS /" : "/Pattern cs /");
            ops.append(pattern.name);
            ops.append(stroke ? " SCN\n" : " scn\n");
            return;
        }
        default: {
            const PDFResource colorSpace = colorSpaceResource(space);
            use(colorSpace);
            ops.append('/');
            appendName(c, colorSpace);
            ops.append(stroke ? " CS " : " cs ");
            components();
            ops.append(stroke ? "SCN\n" : "scn\n");
            return;
        }
        }
    }

    // Sets colour, alpha and blend mode for a paint; false when nothing would show.
    bool prepareColor(bool fill, bool stroke)
    {
        GState &s = state();
        if ((fill && !s.fill.isValid()) || (stroke && !s.stroke.isValid()))
            return false;
        // A pattern's cell is drawn while its operators are made, on a
        // canvas of its own (the deque keeps this one where it is).
        Canvas &c = canvas();
        auto emit = [&](const Color &color, bool isStroke, Color Emitted::*emitted) {
            if ((c.emitted.*emitted).isValid() && color == c.emitted.*emitted)
                return;
            c.willChangeEmitted();
            appendColorOperators(c, color, isStroke);
            c.emitted.*emitted = color;
        };
        if (fill)
            emit(s.fill, false, &Emitted::fill);
        if (stroke)
            emit(s.stroke, true, &Emitted::stroke);
        applyExtGState(s.alpha * (s.fill.isValid() ? s.fill.alpha() : 1),
                       s.alpha * (s.stroke.isValid() ? s.stroke.alpha() : 1), s.blend);
        return true;
    }

    void applyExtGState(double fillAlpha, double strokeAlpha, BlendMode blend)
    {
        Canvas &c = canvas();
        Emitted &e = c.emitted;
        // The state the stream holds was named in this canvas already.
        if (fillAlpha == e.fillAlpha && strokeAlpha == e.strokeAlpha && blend == e.blend)
            return;
        const PDFResource extGState = extGStateResource(fillAlpha, strokeAlpha, blend);
        use(extGState);
        c.willChangeEmitted();
        if (e.extGState != extGState.name) {
            c.content.append('/');
            appendName(c, extGState);
            c.content.append(" gs\n");
            e.extGState = extGState.name;
        }
        e.fillAlpha = fillAlpha;
        e.strokeAlpha = strokeAlpha;
        e.blend = blend;
    }

    // Sets the line parameters a stroke needs where the stream holds others.
    void applyLineState()
    {
        GState &s = state();
        Canvas &c = canvas();
        Emitted &e = c.emitted;
        QByteArray &content = c.content;
        if (!(e.lineWidth == s.lineWidth) || e.cap != int(s.cap) || e.join != int(s.join) ||
            !(e.miterLimit == s.miterLimit) || !e.dashKnown || e.dashPhase != s.dashPhase ||
            e.dash != s.dash)
            c.willChangeEmitted();
        if (!(e.lineWidth == s.lineWidth)) {
            appendNumber(content, s.lineWidth);
            content.append(" w\n");
            e.lineWidth = s.lineWidth;
        }
        if (e.cap != int(s.cap)) {
            appendNumber(content, int(s.cap));
            content.append(" J\n");
            e.cap = int(s.cap);
        }
        if (e.join != int(s.join)) {
            appendNumber(content, int(s.join));
            content.append(" j\n");
            e.join = int(s.join);
        }
        if (!(e.miterLimit == s.miterLimit)) {
            appendNumber(content, s.miterLimit);
            content.append(" M\n");
            e.miterLimit = s.miterLimit;
        }
        if (!e.dashKnown || e.dashPhase != s.dashPhase || e.dash != s.dash) {
            content.append('[');
            for (size_t i = 0; i < s.dash.size(); ++i) {
                if (i)
                    content.append(' ');
                appendNumber(content, s.dash[i]);
            }
            content.append("] ");
            appendNumber(content, s.dashPhase);
            content.append(" d\n");
            e.dashKnown = true;
            e.dashPhase = s.dashPhase;
            e.dash = s.dash;
        }
    }

    // --- paths

    void appendPathOps(QByteArray &ops, const AffineTransform *inverse)
    {
        const Canvas &c = canvas();
        // Formatted straight into the stream, which is first given room for
        // the longest operator at each step, and cut to what was written.
        constexpr qsizetype MaxOperatorLength = 6 * PDFObject::MaxRealLength + 8;
        const qsizetype start = ops.size();
        ops.resize(start + qsizetype(c.ops.size()) * MaxOperatorLength);
        char *const line0 = ops.data() + start;
        char *line = line0;
        const Point *point = c.points.data();
        auto putNumbers = [](char *at, const Point &q) {
            at = PDFObject::formatReal(at, q.x);
            *at++ = ' ';
            at = PDFObject::formatReal(at, q.y);
            *at++ = ' ';
            return at;
        };
        auto put = [&](char *at, const Point &p) {
            return putNumbers(at, inverse ? inverse->transformPoint(p) : p);
        };
        const size_t count = c.ops.size();
        for (size_t i = 0; i < count; ++i) {
            char *end = line;
            switch (c.ops[i]) {
            case PathOp::Move:
                // A closed rectangle whose first side is horizontal is the
                // "re" operator's path (from the same corner, in the same
                // direction), in half the numbers.
                if (i + 4 < count && c.ops[i + 1] == PathOp::Line && c.ops[i + 2] == PathOp::Line &&
                    c.ops[i + 3] == PathOp::Line && c.ops[i + 4] == PathOp::Close) {
                    Point q[4];
                    for (int k = 0; k < 4; ++k)
                        q[k] = inverse ? inverse->transformPoint(point[k]) : point[k];
                    if (q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y &&
                        q[3].x == q[0].x) {
                        end = putNumbers(end, q[0]);
                        end = putNumbers(end, Point(q[1].x - q[0].x, q[2].y - q[1].y));
                        *end++ = 'r';
                        *end++ = 'e';
                        *end++ = '\n';
                        line = end;
                        point += 4;
                        i += 4;
                        continue;
                    }
                }
                end = put(end, *point++);
                *end++ = 'm';
                break;
            case PathOp::Line:
                end = put(end, *point++);
                *end++ = 'l';
                break;
            case PathOp::Curve:
                for (int k = 0; k < 3; ++k)
                    end = put(end, *point++);
                *end++ = 'c';
                break;
            case PathOp::Close:
                *end++ = 'h';
                break;
            }
            *end++ = '\n';
            line = end;
        }
        ops.resize(start + (line - line0));
    }

    Rect pathBounds() const { return pointBounds(canvases.back().points); }

    void clearPath()
    {
        canvas().ops.clear();
        canvas().points.clear();
    }

    bool hasShadow() const
    {
        const GState &s = canvases.back().stack.back();
        return s.shadowColor.isValid() && s.shadowColor.alpha() * s.alpha > 0;
    }

    // Paints a rasterized shadow of a silhouette (drawn by `paint` in base
    // space into a Cairo context) below the object about to be painted.
    void paintShadow(const Rect &baseBounds, const PDFShadowRenderer::Painter &paint)
    {
        if (draftCannotSettle())
            return;
        GState &s = state();
        const Color &color = s.shadowColor;
        if (color.colorSpace()->kind() == ColorSpace::Kind::Pattern)
            return;
        PDFShadowRenderer::Result shadow = PDFShadowRenderer::render(
            baseBounds, s.shadowOffset, s.shadowBlur, options.shadowResolution, paint);
        if (shadow.alpha.isEmpty())
            return;
        // One colour with the shadow's shape as soft mask.
        const int n = color.colorSpace()->numberOfComponents();
        QByteArray pixel;
        for (int i = 0; i < n; ++i)
            pixel.append(char(std::lround(std::clamp(color.component(i), 0.0, 1.0) * 255)));
        const QByteArray pixels = pixel.repeated(qsizetype(shadow.width) * shadow.height);
        auto imageDictionary = [&](PDFObject colorSpace) {
            return PDFObject::dictionary({{"Type", PDFObject::name("XObject")},
                                          {"Subtype", PDFObject::name("Image")},
                                          {"Width", PDFObject(shadow.width)},
                                          {"Height", PDFObject(shadow.height)},
                                          {"ColorSpace", std::move(colorSpace)},
                                          {"BitsPerComponent", PDFObject(8)}});
        };
        PDFObject maskDictionary = imageDictionary(PDFObject::name("DeviceGray"));
        maskDictionary.set("Interpolate", PDFObject(true));
        const PDFReference mask =
            writer->addStream(maskDictionary, shadow.alpha, PDFWriter::StreamEncoding::Flate);
        PDFObject dictionary = imageDictionary(resources->colorSpaceValue(color.colorSpace()));
        dictionary.set("SMask", mask);
        const PDFResource image{
            PDFResourceKind::Image, resources->newName(PDFResourceKind::Image),
            writer->addStream(dictionary, pixels, PDFWriter::StreamEncoding::Flate)};
        use(image);
        applyExtGState(s.alpha * color.alpha(), s.alpha * color.alpha(), s.blend);
        out().append("q\n");
        appendMatrix(out(),
                     AffineTransform(shadow.placement.width(), 0, 0, shadow.placement.height(),
                                     shadow.placement.minX(), shadow.placement.minY()));
        out().append('/' + image.name + " Do\nQ\n");
        painted();
    }

    // --- patterns

    PDFResource patternResource(const PatternPtr &pattern)
    {
        return resources->pattern(pattern, [this](const Pattern &cellPattern) {
            Canvas cell;
            cell.kind = Canvas::Kind::PatternCell;
            cell.stack.emplace_back();
            canvases.push_back(std::move(cell));
            // Drawn through the owning context, so the callback sees a
            // GraphicsContext; the pattern space is the cell's base space.
            cellPattern.drawCell(*owner);
            Canvas done = std::move(canvases.back());
            canvases.pop_back();
            return PDFResources::PatternCell{std::move(done.content), resourceDictionary(done)};
        });
    }

    // --- shadings

    // A function of one input over [0, 1] through the gradient's stops.
    static PDFObject gradientFunction(const Gradient &gradient, bool alphaOnly)
    {
        std::vector<Gradient::Stop> stops = gradient.stops();
        if (stops.front().location > 0) {
            Gradient::Stop first = stops.front();
            first.location = 0;
            stops.insert(stops.begin(), first);
        }
        if (stops.back().location < 1) {
            Gradient::Stop last = stops.back();
            last.location = 1;
            stops.push_back(last);
        }
        if (stops.size() == 1)
            stops.push_back(stops.front());
        auto values = [alphaOnly](const Gradient::Stop &stop) {
            return alphaOnly ? std::vector<double>{stop.alpha} : stop.components;
        };
        auto segment = [&](const Gradient::Stop &a, const Gradient::Stop &b) {
            return PDFObject::dictionary({{"FunctionType", PDFObject(2)},
                                          {"Domain", PDFObject::realArray({0, 1})},
                                          {"C0", numbers(values(a))},
                                          {"C1", numbers(values(b))},
                                          {"N", PDFObject(1)}});
        };
        if (stops.size() == 2)
            return segment(stops[0], stops[1]);
        // Bounds must increase; coinciding stops give a hard edge this wide.
        constexpr double HardEdgeWidth = 1e-5;
        PDFObject functions = PDFObject::array(), bounds = PDFObject::array(),
                  encode = PDFObject::array();
        double previous = 0;
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            functions.append(segment(stops[i], stops[i + 1]));
            encode.append(PDFObject(0)).append(PDFObject(1));
            if (i + 2 < stops.size()) {
                double bound =
                    std::clamp(std::max(stops[i + 1].location, previous + HardEdgeWidth), 0.0, 1.0);
                bounds.append(PDFObject(bound));
                previous = bound;
            }
        }
        return PDFObject::dictionary({{"FunctionType", PDFObject(3)},
                                      {"Domain", PDFObject::realArray({0, 1})},
                                      {"Functions", functions},
                                      {"Bounds", bounds},
                                      {"Encode", encode}});
    }

    // A form that paints the gradient's alpha as grey, for a luminosity mask.
    PDFReference gradientAlphaMask(const Gradient &gradient, int type,
                                   const std::vector<double> &coords, const PDFObject &extend)
    {
        // The mask reaches this far beyond the media box, so that extended
        // gradients are masked wherever they can show.
        constexpr double MaskMargin = 1e4;
        const PDFReference alphaShading = writer->addObject(PDFObject::dictionary({
            {"ShadingType", PDFObject(type)},
            {"ColorSpace", PDFObject::name("DeviceGray")},
            {"Coords", numbers(coords)},
            {"Function", gradientFunction(gradient, true)},
            {"Extend", extend},
        }));
        QByteArray maskContent;
        const AffineTransform &ctm = state().ctm;
        if (!ctm.isIdentity())
            appendMatrix(maskContent, ctm);
        maskContent.append("/Sh1 sh\n");
        const Rect &media = pageBoxes.mediaBox;
        return writer->addStream(
            PDFObject::dictionary({
                {"Type", PDFObject::name("XObject")},
                {"Subtype", PDFObject::name("Form")},
                {"BBox",
                 PDFObject::realArray({media.minX() - MaskMargin, media.minY() - MaskMargin,
                                       media.maxX() + MaskMargin, media.maxY() + MaskMargin})},
                {"Group", PDFObject::dictionary({{"S", PDFObject::name("Transparency")},
                                                 {"CS", PDFObject::name("DeviceGray")}})},
                {"Resources", PDFObject::dictionary(
                                  {{"Shading", PDFObject::dictionary({{"Sh1", alphaShading}})}})},
            }),
            maskContent);
    }

    void drawShading(const Gradient &gradient, int type, const std::vector<double> &coords,
                     GradientDrawingOptions drawingOptions)
    {
        if (!drawing() || !gradient.isValid() || draftCannotSettle())
            return;
        if (gradient.colorSpace()->kind() == ColorSpace::Kind::Pattern)
            return;
        const PDFObject extend =
            PDFObject::array({PDFObject(bool(drawingOptions & GradientDrawsBeforeStart)),
                              PDFObject(bool(drawingOptions & GradientDrawsAfterEnd))});
        const PDFResource shading{
            PDFResourceKind::Shading, resources->newName(PDFResourceKind::Shading),
            writer->addObject(PDFObject::dictionary({
                {"ShadingType", PDFObject(type)},
                {"ColorSpace", resources->colorSpaceValue(gradient.colorSpace())},
                {"Coords", numbers(coords)},
                {"Function", gradientFunction(gradient, false)},
                {"Extend", extend},
            }))};
        use(shading);
        const PDFReference softMask = gradient.hasTransparency()
                                          ? gradientAlphaMask(gradient, type, coords, extend)
                                          : PDFReference();
        // Inside q/Q: the mask does not reach later paints, and the emitted
        // graphics state is what it was before.
        GState &s = state();
        const PDFResource extGState = resources->extGState(s.alpha, s.alpha, s.blend, softMask);
        use(extGState);
        out().append("q\n/" + extGState.name + " gs\n");
        if (!s.ctm.isIdentity())
            appendMatrix(out(), s.ctm);
        out().append('/' + shading.name + " sh\nQ\n");
        painted();
    }

    // --- text

    // Which text each glyph of a run stands for: the first glyph of a
    // cluster stands for the text from its cluster to the next one, the
    // others for nothing.
    static std::vector<QStringView> glyphTexts(const GlyphRun &run)
    {
        const qsizetype count = run.glyphs.size();
        std::vector<QStringView> texts(static_cast<size_t>(count));
        const QStringView text = run.text;
        if (text.isEmpty())
            return texts;
        if (run.clusters.isEmpty()) {
            for (qsizetype i = 0; i < count && i < text.size(); ++i)
                texts[size_t(i)] = text.mid(i, 1);
            return texts;
        }
        // Clusters in text order (left-to-right text): a cluster's text ends
        // where the next greater cluster starts.
        const int *clusters = run.clusters.constData();
        const qsizetype known = std::min(count, run.clusters.size());
        if (known == count && std::is_sorted(clusters, clusters + count)) {
            for (qsizetype i = 0; i < count;) {
                const int start = clusters[i];
                qsizetype next = i + 1;
                while (next < count && clusters[next] == start)
                    ++next;
                if (start >= 0 && start < text.size()) {
                    const int end = next < count && clusters[next] < text.size() ? clusters[next]
                                                                                 : int(text.size());
                    texts[size_t(i)] = text.mid(start, std::max(1, end - start));
                }
                i = next;
            }
            return texts;
        }
        std::vector<int> starts(run.clusters.begin(), run.clusters.end());
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        std::vector<bool> seen(size_t(text.size()), false);
        for (qsizetype i = 0; i < count; ++i) {
            const int start = run.clusters.value(i, 0);
            if (start < 0 || start >= text.size() || seen[size_t(start)])
                continue;
            seen[size_t(start)] = true;
            const auto next = std::upper_bound(starts.begin(), starts.end(), start);
            const int end = next != starts.end() && *next < text.size() ? *next : int(text.size());
            texts[size_t(i)] = text.mid(start, std::max(1, end - start));
        }
        return texts;
    }

    // Text casts the shadow of the glyphs' boxes at the font's em size, since
    // glyph outlines are not at hand in base space.
    void paintTextShadow(const GlyphRun &run, const PDFFont &font)
    {
        // The box of a glyph, in ems from its origin.
        constexpr double BoxBottom = -0.2, BoxTop = 0.7;
        const GState &s = state();
        std::vector<Point> points;
        std::vector<PathOp> ops;
        const double size = run.fontSize;
        for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
            if (run.glyphs[i] == PDFFont::NotDefGlyph)
                continue; // drawn invisibly, it casts no shadow either
            const double advance = font.advance(run.glyphs[i]) * size / font.unitsPerEm();
            const Point p = run.positions[i];
            const Point corners[4] = {{p.x, p.y + BoxBottom * size},
                                      {p.x + advance, p.y + BoxBottom * size},
                                      {p.x + advance, p.y + BoxTop * size},
                                      {p.x, p.y + BoxTop * size}};
            ops.insert(ops.end(),
                       {PathOp::Move, PathOp::Line, PathOp::Line, PathOp::Line, PathOp::Close});
            for (const Point &c : corners)
                points.push_back(s.ctm.transformPoint(c));
        }
        if (points.empty())
            return;
        paintShadow(pointBounds(points), [ops, points](cairo_t *cr) {
            PDFShadowRenderer::appendPath(cr, ops.size(),
                                          reinterpret_cast<const uint8_t *>(ops.data()), points);
            PDFShadowRenderer::fill(cr, false);
        });
    }

    // Shows the glyphs: those on one baseline go into TJ arrays with the
    // differences from their natural advances; a change of baseline starts a
    // new text line. Glyphs that show no character of the font (NotDefGlyph)
    // are shown invisibly inside a span whose ActualText is their text, so
    // readers draw nothing for them (as the screen does) and extract the
    // right text. A glyph shown here for another text than its ToUnicode
    // entry is shown inside such a span too, visibly.
    void appendTextShowing(const GlyphRun &run, const PDFFont &font,
                           const std::vector<QStringView> &texts)
    {
        QByteArray &content = out();
        const qsizetype count = run.glyphs.size();
        const double size = run.fontSize;
        const double toText = size > 0 ? 1000.0 / size : 0;
        // Adjustments smaller than this (thousandths of an em) are left out.
        constexpr double NegligibleAdjustment = 0.01;
        // The most a glyph adds to a TJ array: "> ", an adjustment, " <" and
        // four hex digits.
        constexpr qsizetype MaxGlyphBytes = PDFObject::MaxRealLength + 8;
        enum Kind { Shown, Missing, OtherText };
        auto kindOf = [&](qsizetype j) {
            if (run.glyphs[j] == PDFFont::NotDefGlyph)
                return Missing;
            const QStringView text = texts[size_t(j)];
            return !text.isEmpty() && text != font.textOfGlyph(run.glyphs[j]) ? OtherText : Shown;
        };
        const quint32 *glyphs = run.glyphs.constData();
        const Point *positions = run.positions.constData();
        qsizetype i = 0;
        while (i < count) {
            const Point start = positions[i];
            {
                char line[2 * PDFObject::MaxRealLength + 16];
                char *p = line;
                std::memcpy(p, "1 0 0 1 ", 8);
                p = PDFObject::formatReal(p + 8, start.x);
                *p++ = ' ';
                p = PDFObject::formatReal(p, start.y);
                std::memcpy(p, " Tm\n", 4);
                content.append(line, p + 4 - line);
            }
            // The glyphs on this baseline (at least the first, so that
            // showing moves on whatever the positions hold).
            qsizetype lineEnd = i + 1;
            while (lineEnd < count && std::fabs(positions[lineEnd].y - start.y) < 1e-6)
                ++lineEnd;
            double penX = start.x;
            // Writes the TJ array of the glyphs [from, to) at the end of the
            // content, with the differences from their natural advances.
            auto appendShown = [&](qsizetype from, qsizetype to) {
                const qsizetype base = content.size();
                content.resize(base + 8 + (to - from) * MaxGlyphBytes);
                char *const begin = content.data() + base;
                char *p = begin;
                *p++ = '[';
                bool inString = false;
                for (qsizetype j = from; j < to; ++j) {
                    const double adjust = (positions[j].x - penX) * toText;
                    if (j > i && std::fabs(adjust) > NegligibleAdjustment) {
                        if (inString) {
                            *p++ = '>';
                            *p++ = ' ';
                        }
                        inString = false;
                        p = PDFObject::formatReal(p, -adjust);
                        *p++ = ' ';
                    }
                    if (!inString)
                        *p++ = '<';
                    inString = true;
                    p = PDFFont::writeGlyph(p, glyphs[j]);
                    penX = positions[j].x + font.advance(glyphs[j]) * size / font.unitsPerEm();
                }
                if (inString) {
                    std::memcpy(p, ">] TJ\n", 6);
                    p += 6;
                } else {
                    std::memcpy(p, "] TJ\n", 5);
                    p += 5;
                }
                content.resize(base + (p - begin));
            };
            qsizetype j = i;
            while (j < lineEnd) {
                // One TJ per stretch of glyphs of one kind.
                const Kind kind = kindOf(j);
                qsizetype stretchEnd = j + 1;
                while (stretchEnd < lineEnd && kindOf(stretchEnd) == kind)
                    ++stretchEnd;
                if (kind == Shown) {
                    appendShown(j, stretchEnd);
                } else {
                    QString actualText;
                    for (qsizetype k = j; k < stretchEnd; ++k)
                        actualText += texts[size_t(k)];
                    content.append("/Span << /ActualText ");
                    PDFObject::textString(actualText).writeTo(content);
                    content.append(kind == Missing ? " >> BDC\n3 Tr\n" : " >> BDC\n");
                    appendShown(j, stretchEnd);
                    content.append(kind == Missing ? "0 Tr\nEMC\n" : "EMC\n");
                }
                j = stretchEnd;
            }
            i = j;
        }
    }
};

PDFContext::PDFContext(std::shared_ptr<PDFDataConsumer> consumer)
    : PDFContext(std::move(consumer), Options())
{
}

PDFContext::PDFContext(std::shared_ptr<PDFDataConsumer> consumer, Options options)
    : d(new Impl(PDFContextObserver::attachTo(std::move(consumer)), std::move(options)))
{
    d->owner = this;
}

PDFContext::~PDFContext()
{
    if (!d->closed && !d->draft)
        close();
}

std::unique_ptr<PDFContext> PDFContext::makePageDraft(std::shared_ptr<PDFDraftFonts> fonts)
{
    std::unique_ptr<PDFContext> draft(new PDFContext(
        std::make_unique<Impl>(fonts ? std::move(fonts) : std::make_shared<PDFDraftFonts>())));
    Impl &d = *draft->d;
    d.owner = draft.get();
    d.pageOpen = true;
    d.canvases.push_back(Impl::newPage({}, {}));
    return draft;
}

PDFContext::PDFContext(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

bool PDFContext::isPageDraft() const
{
    return d->draft != nullptr;
}

bool PDFContext::isUsableDraft() const
{
    return d->draft && !d->draft->unusable;
}

bool PDFContext::appendPageDraft(PDFContext &draft, const PDFPageBoxes &boxes)
{
    if (d->closed || d->draft)
        return false;
    beginPage(boxes);
    Impl &from = *draft.d;
    if (!from.draft || from.draft->unusable || !from.pageOpen)
        return false;
    // The draft's page ends as endPage() ends a page.
    Canvas &drawn = from.canvas();
    while (drawn.stack.size() > 1)
        drawn.restore();
    from.pageOpen = false;

    // The resources in the order drawing would have asked for them.
    const std::vector<DraftRequest> &requests = from.draft->requests;
    std::vector<PDFResource> settled(requests.size());
    std::vector<PDFFont *> fonts(requests.size(), nullptr);
    for (size_t i = 0; i < requests.size(); ++i) {
        const DraftRequest &request = requests[i];
        switch (request.kind) {
        case PDFResourceKind::ColorSpace:
            settled[i] = d->resources->colorSpace(request.space);
            break;
        case PDFResourceKind::ExtGState:
            settled[i] =
                d->resources->extGState(request.fillAlpha, request.strokeAlpha, request.blend);
            break;
        case PDFResourceKind::Image:
            settled[i] = d->resources->image(*request.image);
            break;
        case PDFResourceKind::Font: {
            PDFResource &font = settled[i];
            font.kind = PDFResourceKind::Font;
            fonts[i] = d->fontResource(request.font.first, request.font.second, font);
            // The file read otherwise here than on the draft's thread: the
            // draft drew what this file cannot.
            if ((fonts[i] != nullptr) != request.fontRead)
                return false;
            break;
        }
        default:
            return false;
        }
    }
    // Text shows a glyph used before for another text in a span of its
    // own: the draft decided on its own uses, which must not differ from
    // the file's first ones.
    for (const auto &[key, pageFont] : from.draft->pageFonts)
        if (pageFont.font && !fonts[size_t(pageFont.request)]->agreesWithUsesOf(*pageFont.font))
            return false;
    for (const auto &[key, pageFont] : from.draft->pageFonts)
        if (pageFont.font)
            fonts[size_t(pageFont.request)]->takeUsesOf(*pageFont.font);

    Canvas &page = d->canvas();
    qsizetype copied = 0;
    for (const Canvas::NameSlot &slot : drawn.nameSlots) {
        appendBytes(page.content, drawn.content.constData() + copied, slot.offset - copied);
        page.content.append(settled[size_t(slot.request)].name);
        copied = slot.offset;
    }
    appendBytes(page.content, drawn.content.constData() + copied, drawn.content.size() - copied);
    for (const auto &[category, entries] : drawn.resources)
        for (const auto &[name, reference] : entries) {
            const PDFResource &resource = settled[size_t(reference.number - 1)];
            page.resources[category][resource.name] = resource.reference;
        }
    endPage();
    return true;
}

QByteArray PDFContext::blendModeName(BlendMode mode)
{
    static const char *const names[] = {"Normal",    "Multiply",   "Screen",     "Overlay",
                                        "Darken",    "Lighten",    "ColorDodge", "ColorBurn",
                                        "SoftLight", "HardLight",  "Difference", "Exclusion",
                                        "Hue",       "Saturation", "Color",      "Luminosity"};
    const int index = int(mode);
    return index >= 0 && index < int(std::size(names)) ? QByteArray(names[index])
                                                       : QByteArray("Normal");
}

void PDFContext::beginPage(const PDFPageBoxes &boxes)
{
    if (d->closed || d->draft)
        return;
    if (d->pageOpen)
        endPage();
    d->pageBoxes = boxes;
    if (d->willBeginPage)
        d->willBeginPage(d->pageBoxes);
    d->pageOpen = true;
    d->canvases.push_back(Impl::newPage(d->pageBoxes.mediaBox, std::move(d->spareContent)));
}

bool PDFContext::isInPage() const
{
    return d->pageOpen;
}

int PDFContext::pageCount() const
{
    return int(d->pageReferences.size());
}

bool PDFContext::failed() const
{
    return d->writer && d->writer->failed();
}

void PDFContext::endPage()
{
    if (!d->pageOpen || d->draft)
        return;
    while (d->canvases.size() > 1)
        endTransparencyLayer();
    Canvas &page = d->canvas();
    while (page.stack.size() > 1)
        page.restore();
    PDFReference content = d->writer->addStream(PDFObject::dictionary(), page.content,
                                                PDFWriter::StreamEncoding::Automatic,
                                                d->options.writer.contentCompressionLevel);
    auto box = [](const Rect &r) {
        return PDFObject::realArray({r.minX(), r.minY(), r.maxX(), r.maxY()});
    };
    PDFObject dictionary = PDFObject::dictionary({
        {"Type", PDFObject::name("Page")},
        {"Parent", d->pagesReference},
        {"MediaBox", box(d->pageBoxes.mediaBox)},
    });
    if (!d->pageBoxes.bleedBox.isEmpty())
        dictionary.set("BleedBox", box(d->pageBoxes.bleedBox));
    if (!d->pageBoxes.trimBox.isEmpty())
        dictionary.set("TrimBox", box(d->pageBoxes.trimBox));
    dictionary.set("Resources", d->resourceDictionary(page));
    dictionary.set("Contents", content);
    d->pageReferences.push_back(d->writer->addObject(dictionary));
    d->spareContent = std::move(page.content);
    d->canvases.clear();
    d->pageOpen = false;
}

bool PDFContext::close(Error *error)
{
    if (d->closed || d->draft) {
        setError(error, Error::withDescription(PlatformErrorDomain, FileWriteUnknownError,
                                               QStringLiteral("The PDF file was already closed.")));
        return false;
    }
    endPage();
    d->closed = true;
    Error fontError;
    const bool fontsOK = d->resources->writeFonts(&fontError);
    PDFObject kids = PDFObject::array();
    for (const PDFReference &page : d->pageReferences)
        kids.append(page);
    d->writer->writeObject(
        d->pagesReference,
        PDFObject::dictionary({{"Type", PDFObject::name("Pages")},
                               {"Kids", kids},
                               {"Count", PDFObject(int64_t(d->pageReferences.size()))}}));
    PDFReference catalog = d->writer->addObject(PDFObject::dictionary(
        {{"Type", PDFObject::name("Catalog")}, {"Pages", d->pagesReference}}));
    // A failed write is the graver failure: its error wins.
    if (!d->writer->finish(catalog, error))
        return false;
    if (!fontsOK) {
        setError(error, fontError);
        return false;
    }
    return true;
}

void PDFContext::saveGState()
{
    if (!d->drawing())
        return;
    d->canvas().save();
}

void PDFContext::restoreGState()
{
    if (!d->drawing())
        return;
    Canvas &c = d->canvas();
    if (c.stack.size() <= 1)
        return;
    c.restore();
}

AffineTransform PDFContext::ctm() const
{
    return d->drawing() ? d->canvases.back().stack.back().ctm : AffineTransform();
}

void PDFContext::concatCTM(const AffineTransform &transform)
{
    if (!d->drawing())
        return;
    d->state().ctm.prepend(transform);
}

void PDFContext::beginPath()
{
    if (d->drawing())
        d->clearPath();
}

void PDFContext::moveTo(double x, double y)
{
    if (!d->drawing())
        return;
    d->canvas().ops.push_back(PathOp::Move);
    d->canvas().points.push_back(d->state().ctm.transformPoint({x, y}));
}

void PDFContext::lineTo(double x, double y)
{
    if (!d->drawing())
        return;
    if (d->canvas().ops.empty())
        return moveTo(x, y);
    d->canvas().ops.push_back(PathOp::Line);
    d->canvas().points.push_back(d->state().ctm.transformPoint({x, y}));
}

void PDFContext::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    if (!d->drawing())
        return;
    if (d->canvas().ops.empty())
        moveTo(c1x, c1y);
    const AffineTransform &t = d->state().ctm;
    d->canvas().ops.push_back(PathOp::Curve);
    d->canvas().points.push_back(t.transformPoint({c1x, c1y}));
    d->canvas().points.push_back(t.transformPoint({c2x, c2y}));
    d->canvas().points.push_back(t.transformPoint({x, y}));
}

void PDFContext::closePath()
{
    if (!d->drawing() || d->canvas().ops.empty() || d->canvas().ops.back() == PathOp::Close)
        return;
    d->canvas().ops.push_back(PathOp::Close);
}

// The elements as moveTo, lineTo, curveTo and closePath add them, in one
// pass over the path's points (kept in element order) with the space for
// them taken at once: every drawn object's path comes through here.
void PDFContext::addPath(const BezierPath &path)
{
    if (!d->drawing())
        return;
    Canvas &c = d->canvas();
    const AffineTransform &t = d->state().ctm;
    const std::span<const uint8_t> kinds = path.elementKinds();
    const std::span<const Point> points = path.points();
    c.ops.reserve(c.ops.size() + kinds.size());
    c.points.reserve(c.points.size() + points.size());
    size_t next = 0;
    for (const uint8_t kind : kinds) {
        switch (static_cast<PathElement>(kind)) {
        case PathElement::MoveTo:
            c.ops.push_back(PathOp::Move);
            c.points.push_back(t.transformPoint(points[next++]));
            break;
        case PathElement::LineTo:
            c.ops.push_back(c.ops.empty() ? PathOp::Move : PathOp::Line);
            c.points.push_back(t.transformPoint(points[next++]));
            break;
        case PathElement::CurveTo:
            if (c.ops.empty()) {
                c.ops.push_back(PathOp::Move);
                c.points.push_back(t.transformPoint(points[next]));
            }
            c.ops.push_back(PathOp::Curve);
            for (int k = 0; k < 3; ++k)
                c.points.push_back(t.transformPoint(points[next++]));
            break;
        case PathElement::ClosePath:
            if (!c.ops.empty() && c.ops.back() != PathOp::Close)
                c.ops.push_back(PathOp::Close);
            break;
        }
    }
}

bool PDFContext::isPathEmpty() const
{
    return !d->drawing() || d->canvases.back().ops.empty();
}

void PDFContext::fillPath(WindingRule rule)
{
    if (!d->drawing())
        return;
    if (d->canvas().ops.empty() || !d->state().fill.isValid()) {
        d->clearPath();
        return;
    }
    if (d->hasShadow()) {
        const Canvas &c = d->canvas();
        std::vector<PathOp> ops = c.ops;
        std::vector<Point> points = c.points;
        d->paintShadow(d->pathBounds(), [ops, points, rule](cairo_t *cr) {
            PDFShadowRenderer::appendPath(cr, ops.size(),
                                          reinterpret_cast<const uint8_t *>(ops.data()), points);
            PDFShadowRenderer::fill(cr, rule == WindingRule::EvenOdd);
        });
    }
    d->prepareColor(true, false);
    d->appendPathOps(d->out(), nullptr);
    if (rule == WindingRule::EvenOdd)
        appendBytes(d->out(), "f*\n");
    else
        appendBytes(d->out(), "f\n");
    d->painted();
    d->clearPath();
}

void PDFContext::strokePath()
{
    if (!d->drawing())
        return;
    GState &s = d->state();
    if (d->canvas().ops.empty() || !s.stroke.isValid()) {
        d->clearPath();
        return;
    }
    AffineTransform inverse = s.ctm;
    // Points are kept in base space: under a transform that keeps lengths
    // they are stroked there as they stand, with no matrix around them.
    const bool inBaseSpace = s.ctm.isIdentity() || isIsometry(s.ctm);
    if (!inBaseSpace && !inverse.invert()) {
        d->clearPath();
        return;
    }
    if (d->hasShadow()) {
        const Canvas &c = d->canvas();
        std::vector<PathOp> ops = c.ops;
        std::vector<Point> points = c.points;
        GState copy = s;
        double grow = s.lineWidth *
                      std::max(std::hypot(s.ctm.m11, s.ctm.m12), std::hypot(s.ctm.m21, s.ctm.m22)) *
                      std::max(1.0, s.miterLimit / 2);
        Rect bounds = d->pathBounds().insetBy(-grow, -grow);
        d->paintShadow(bounds, [ops, points, copy](cairo_t *cr) {
            PDFShadowRenderer::appendPath(cr, ops.size(),
                                          reinterpret_cast<const uint8_t *>(ops.data()), points);
            PDFShadowRenderer::stroke(cr, copy.ctm, copy.lineWidth, int(copy.cap), int(copy.join),
                                      copy.miterLimit, copy.dashPhase, copy.dash);
        });
    }
    d->prepareColor(false, true);
    d->applyLineState();
    QByteArray &out = d->out();
    if (inBaseSpace) {
        d->appendPathOps(out, nullptr);
        appendBytes(out, "S\n");
    } else {
        out.append("q\n");
        appendMatrix(out, s.ctm);
        d->appendPathOps(out, &inverse);
        out.append("S\nQ\n");
    }
    d->painted();
    d->clearPath();
}

void PDFContext::strokePathInColor(const BezierPath &path, const Color &color)
{
    if (!d->drawing())
        return;
    saveGState();
    setFillAndStrokeColor(color);
    beginStrokeOfPath(path);
    strokePath();
    restoreGState();
}

void PDFContext::clip(WindingRule rule)
{
    if (!d->drawing())
        return;
    if (d->canvas().ops.empty()) {
        // An empty path clips everything away.
        d->canvas().contentChangingState().append("0 0 m\nh\nW n\n");
        return;
    }
    QByteArray &out = d->canvas().contentChangingState();
    d->appendPathOps(out, nullptr);
    out.append(rule == WindingRule::EvenOdd ? "W* n\n" : "W n\n");
    d->clearPath();
}

void PDFContext::setLineWidth(double width)
{
    if (!d->drawing())
        return;
    d->state().lineWidth = std::max(0.0, width);
}

void PDFContext::setLineCap(LineCapStyle cap)
{
    if (!d->drawing())
        return;
    d->state().cap = cap;
}

void PDFContext::setLineJoin(LineJoinStyle join)
{
    if (!d->drawing())
        return;
    d->state().join = join;
}

void PDFContext::setMiterLimit(double limit)
{
    if (!d->drawing())
        return;
    d->state().miterLimit = std::max(1.0, limit);
}

void PDFContext::setLineDash(double phase, const std::vector<double> &lengths)
{
    if (!d->drawing())
        return;
    // All-zero or negative patterns are invalid in PDF: they mean solid.
    bool valid = !lengths.empty();
    double total = 0;
    for (double v : lengths) {
        if (v < 0)
            valid = false;
        total += v;
    }
    if (total <= 0)
        valid = false;
    d->state().dashPhase = valid ? phase : 0;
    d->state().dash = valid ? lengths : std::vector<double>();
}

void PDFContext::setFlatness(double flatness)
{
    if (!d->drawing())
        return;
    QByteArray &out = d->canvas().contentChangingState();
    appendNumber(out, std::clamp(flatness, 0.0, 100.0));
    out.append(" i\n");
}

void PDFContext::setFillColor(const Color &color)
{
    if (d->drawing())
        assignColor(d->state().fill, color);
}

void PDFContext::setStrokeColor(const Color &color)
{
    if (d->drawing())
        assignColor(d->state().stroke, color);
}

Color PDFContext::fillColor() const
{
    return d->drawing() ? d->canvases.back().stack.back().fill : Color();
}

Color PDFContext::strokeColor() const
{
    return d->drawing() ? d->canvases.back().stack.back().stroke : Color();
}

void PDFContext::setAlpha(double alpha)
{
    if (d->drawing())
        d->state().alpha = std::clamp(alpha, 0.0, 1.0);
}

void PDFContext::setBlendMode(BlendMode mode)
{
    if (d->drawing())
        d->state().blend = mode;
}

BlendMode PDFContext::blendMode() const
{
    return d->drawing() ? d->canvases.back().stack.back().blend : BlendMode::Normal;
}

void PDFContext::setShouldAntialias(bool on)
{
    if (d->drawing())
        d->state().antialias = on;
}

bool PDFContext::shouldAntialias() const
{
    return d->drawing() ? d->canvases.back().stack.back().antialias : true;
}

void PDFContext::drawLinearGradient(const Gradient &gradient, const Point &start, const Point &end,
                                    GradientDrawingOptions options)
{
    d->drawShading(gradient, 2, {start.x, start.y, end.x, end.y}, options);
}

void PDFContext::drawRadialGradient(const Gradient &gradient, const Point &startCenter,
                                    double startRadius, const Point &endCenter, double endRadius,
                                    GradientDrawingOptions options)
{
    d->drawShading(gradient, 3,
                   {startCenter.x, startCenter.y, std::max(0.0, startRadius), endCenter.x,
                    endCenter.y, std::max(0.0, endRadius)},
                   options);
}

void PDFContext::drawImage(const Rect &rect, const Image &image)
{
    if (!d->drawing() || image.isNull() || rect.isEmpty())
        return;
    if (image.colorSpace()->kind() == ColorSpace::Kind::Pattern)
        return;
    GState &s = d->state();
    if (d->hasShadow()) {
        AffineTransform place =
            AffineTransform(rect.width(), 0, 0, rect.height(), rect.minX(), rect.minY());
        place.append(s.ctm);
        QByteArray alpha = image.hasAlpha() ? image.alpha() : QByteArray();
        int width = image.width();
        int height = image.height();
        PictureRowsLayout layout;
        if (isPictureByRows(image) && pictureRowsLayout(image.encodedData(), &layout) &&
            layout.alpha) {
            // The silhouette of a picture by rows from its transparency read
            // at most ShadowSilhouetteSide pixels across.
            constexpr int ShadowSilhouetteSide = 1024;
            const QImage small =
                readScaledPicture(image.encodedData(), ShadowSilhouetteSide, QString())
                    .convertToFormat(QImage::Format_Alpha8);
            if (!small.isNull()) {
                width = small.width();
                height = small.height();
                alpha.resize(qsizetype(width) * height);
                for (int y = 0; y < height; ++y)
                    memcpy(alpha.data() + qsizetype(y) * width, small.constScanLine(y),
                           size_t(width));
            }
        }
        d->paintShadow(transformedBounds(s.ctm, rect), [place, alpha, width, height](cairo_t *cr) {
            PDFShadowRenderer::paintImageSilhouette(cr, place, alpha, width, height);
        });
    }
    const PDFResource resource = d->imageResource(image);
    d->use(resource);
    d->applyExtGState(s.alpha, s.alpha, s.blend);
    QByteArray &out = d->out();
    out.append("q\n");
    AffineTransform place(rect.width(), 0, 0, rect.height(), rect.minX(), rect.minY());
    place.append(s.ctm);
    appendMatrix(out, place);
    out.append('/');
    d->appendName(d->canvas(), resource);
    out.append(" Do\nQ\n");
    d->painted();
}

void PDFContext::drawPDFPage(const PlacedPDFPage &page)
{
    if (!d->drawing() || !page.isValid() || d->draftCannotSettle())
        return;
    const PDFResource form = d->resources->placedPage(page);
    if (form.isNull())
        return;
    d->use(form);
    GState &s = d->state();
    d->applyExtGState(s.alpha, s.alpha, s.blend);
    d->out().append("q\n");
    if (!s.ctm.isIdentity())
        appendMatrix(d->out(), s.ctm);
    d->out().append('/' + form.name + " Do\nQ\n");
    d->painted();
}

void PDFContext::drawGlyphRun(const GlyphRun &run)
{
    if (!d->drawing() || run.isEmpty() || run.glyphs.size() != run.positions.size())
        return;
    PDFResource fontResource;
    PDFFont *font = d->fontResource(run.fontFile, run.faceIndex, fontResource);
    if (!font || !d->state().fill.isValid())
        return;
    const std::vector<QStringView> texts = Impl::glyphTexts(run);
    for (qsizetype i = 0; i < run.glyphs.size(); ++i)
        font->useGlyph(run.glyphs[i], texts[size_t(i)]);
    if (d->hasShadow())
        d->paintTextShadow(run, *font);

    d->prepareColor(true, false);
    d->use(fontResource);
    const AffineTransform ctm = d->state().ctm;
    QByteArray &out = d->out();
    const bool transformed = !ctm.isIdentity();
    if (transformed) {
        out.append("q\n");
        appendMatrix(out, ctm);
    }
    out.append("BT\n/");
    d->appendName(d->canvas(), fontResource);
    out.append(' ');
    appendNumber(out, run.fontSize);
    out.append(" Tf\n");
    d->appendTextShowing(run, *font, texts);
    out.append("ET\n");
    if (transformed)
        out.append("Q\n");
    d->painted();
}

void PDFContext::setShadow(const Size &offset, double blur, const Color &color)
{
    if (!d->drawing())
        return;
    GState &s = d->state();
    s.shadowOffset = offset;
    s.shadowBlur = std::max(0.0, blur);
    s.shadowColor = color;
}

void PDFContext::beginTransparencyLayer()
{
    if (!d->drawing() || d->draftCannotSettle())
        return;
    GState inner = d->state();
    Canvas layer;
    layer.kind = Canvas::Kind::Layer;
    layer.layerAlpha = inner.alpha;
    layer.layerBlend = inner.blend;
    // A pattern cell has no bounds of its own: its layers reach far enough.
    constexpr double CellLayerReach = 1e5;
    layer.bounds =
        d->canvas().kind == Canvas::Kind::PatternCell
            ? Rect(-CellLayerReach, -CellLayerReach, 2 * CellLayerReach, 2 * CellLayerReach)
            : d->canvas().bounds;
    inner.alpha = 1;
    inner.blend = BlendMode::Normal;
    inner.shadowColor = Color();
    layer.stack.push_back(inner);
    d->canvases.push_back(std::move(layer));
}

void PDFContext::endTransparencyLayer()
{
    if (!d->drawing() || d->canvas().kind != Canvas::Kind::Layer)
        return;
    Canvas layer = std::move(d->canvas());
    d->canvases.pop_back();
    while (layer.stack.size() > 1)
        layer.restore();
    const Rect &b = layer.bounds;
    PDFReference form = d->writer->addStream(
        PDFObject::dictionary({
            {"Type", PDFObject::name("XObject")},
            {"Subtype", PDFObject::name("Form")},
            {"BBox", PDFObject::realArray({b.minX(), b.minY(), b.maxX(), b.maxY()})},
            {"Group", PDFObject::dictionary({{"Type", PDFObject::name("Group")},
                                             {"S", PDFObject::name("Transparency")}})},
            {"Resources", d->resourceDictionary(layer)},
        }),
        layer.content, PDFWriter::StreamEncoding::Automatic,
        d->options.writer.contentCompressionLevel);
    const PDFResource resource{PDFResourceKind::Form, d->resources->newName(PDFResourceKind::Form),
                               form};
    d->use(resource);
    d->applyExtGState(layer.layerAlpha, layer.layerAlpha, layer.layerBlend);
    d->out().append('/' + resource.name + " Do\n");
    d->painted();
}

} // namespace platform
