#pragma once

#include "Graphics/GraphicsContext.h"
#include "PDF/PDFWriter.h"

#include <memory>

namespace platform {

class PDFDataConsumer;
class PDFFont;

// The fonts of the page drafts of one file, each read once and shared by
// the threads that draw the drafts. Any thread.
class PDFDraftFonts
{
public:
    PDFDraftFonts();
    ~PDFDraftFonts();
    PDFDraftFonts(const PDFDraftFonts &) = delete;
    PDFDraftFonts &operator=(const PDFDraftFonts &) = delete;

    // The font of a file as read (null when it cannot be read), with no
    // glyph used: drafts take their own from it.
    std::shared_ptr<const PDFFont> font(const QString &file, int faceIndex);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The boxes of one page, in points of the page's default user space. Empty
// bleed or trim boxes are left out of the page (a reader then takes the crop
// box, which is the media box).
struct PDFPageBoxes
{
    Rect mediaBox;
    Rect bleedBox;
    Rect trimBox;
};

// The page-content layer of the PDF writer: a GraphicsContext whose drawing
// becomes PDF content streams and resources (colour spaces, shadings,
// patterns, images, fonts, graphics states, form XObjects), written through a
// PDFWriter into a data consumer.
//
// Each page's user space starts as the page's default user space (points, y
// upwards, origin at the media box's origin). Drawing happens between
// beginPage and endPage; close() ends the file and releases the consumer.
// Separation colours are written as /Separation spaces under their ink names;
// shadows are rasterized at `shadowResolution` into an image with a soft mask.
// One thread at a time. An installed PDFContextObserver sees each context as
// it is made (and may stand between it and its consumer) and each page's boxes
// as the page begins.
//
// A page draft is a context of its own that draws one page's content on any
// thread, away from every file: its resources have names of its own and no
// object numbers yet, and the glyphs it shows are noted against fonts of its
// own. appendPageDraft() makes it the next page of a file, settling names,
// objects and glyph uses as drawing the same calls straight into that file
// settles them, so the file's bytes are the same either way. What a draft
// cannot settle alone (tiling patterns, gradients, shadows, transparency
// layers, placed PDF pages) leaves it unusable; its page is then drawn into
// the file itself.
class PDFContext : public GraphicsContext
{
public:
    struct Options
    {
        PDFWriter::Options writer;
        // Pixels per inch of rasterized shadows.
        double shadowResolution = 300;
    };

    explicit PDFContext(std::shared_ptr<PDFDataConsumer> consumer);
    PDFContext(std::shared_ptr<PDFDataConsumer> consumer, Options options);
    ~PDFContext() override;

    // A draft of one page, its page begun with no boxes; the fonts may be
    // shared by drafts on other threads.
    static std::unique_ptr<PDFContext> makePageDraft(std::shared_ptr<PDFDraftFonts> fonts);
    bool isPageDraft() const;
    // False once the draft met drawing it cannot settle alone.
    bool isUsableDraft() const;
    // Begins a page with the boxes and gives it the draft's content (the
    // draft's page is ended first), then ends the page: the bytes and objects
    // are those that drawing the draft's calls into this context makes. False
    // when the draft cannot be used here (unusable, or its text would show
    // otherwise after the glyph uses of earlier pages): the page is then
    // begun with the resources drawing asks for first already made, empty,
    // and the caller draws it again into this context and ends it.
    bool appendPageDraft(PDFContext &draft, const PDFPageBoxes &boxes);

    void beginPage(const PDFPageBoxes &boxes);
    void beginPage(const Rect &mediaBox) { beginPage(PDFPageBoxes{mediaBox, {}, {}}); }
    // Ends the open page (ends open transparency layers and saved states first).
    void endPage();
    bool isInPage() const;
    int pageCount() const;
    // Ends the open page, writes fonts, page tree, catalog, cross-reference
    // table and trailer, and releases the consumer. False with the reason when
    // the consumer refused bytes, or when a font could not be read or embedded
    // (the file is then complete, but that font's text shows nothing). Later
    // drawing is ignored.
    bool close(Error *error = nullptr);
    bool failed() const;

    bool isPDFContext() const override { return true; }

    void saveGState() override;
    void restoreGState() override;
    AffineTransform ctm() const override;
    void concatCTM(const AffineTransform &transform) override;

    void beginPath() override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void closePath() override;
    bool isPathEmpty() const override;
    void addPath(const BezierPath &path) override;
    using GraphicsContext::curveTo;
    using GraphicsContext::fillPath;
    using GraphicsContext::lineTo;
    using GraphicsContext::moveTo;
    using GraphicsContext::strokePath;

    void fillPath(WindingRule rule = WindingRule::NonZero) override;
    void strokePath() override;
    // In one saved state rather than one inside another.
    void strokePathInColor(const BezierPath &path, const Color &color) override;
    void clip(WindingRule rule = WindingRule::NonZero) override;

    void setLineWidth(double width) override;
    void setLineCap(LineCapStyle cap) override;
    void setLineJoin(LineJoinStyle join) override;
    void setMiterLimit(double limit) override;
    void setLineDash(double phase, const std::vector<double> &lengths) override;
    void setFlatness(double flatness) override;

    void setFillColor(const Color &color) override;
    void setStrokeColor(const Color &color) override;
    Color fillColor() const override;
    Color strokeColor() const override;
    void setAlpha(double alpha) override;
    void setBlendMode(BlendMode mode) override;
    BlendMode blendMode() const override;
    void setShouldAntialias(bool on) override;
    bool shouldAntialias() const override;

    void drawLinearGradient(const Gradient &gradient, const Point &start, const Point &end,
                            GradientDrawingOptions options = 0) override;
    void drawRadialGradient(const Gradient &gradient, const Point &startCenter, double startRadius,
                            const Point &endCenter, double endRadius,
                            GradientDrawingOptions options = 0) override;
    void drawImage(const Rect &rect, const Image &image) override;
    void drawPDFPage(const PlacedPDFPage &page) override;
    void drawGlyphRun(const GlyphRun &run) override;
    void setShadow(const Size &offset, double blur, const Color &color) override;
    void beginTransparencyLayer() override;
    void endTransparencyLayer() override;

    // The PDF name of a blend mode ("Normal", "Multiply", ...).
    static QByteArray blendModeName(BlendMode mode);

private:
    struct Impl;
    explicit PDFContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace platform
