#include "QORWebEngine.h"

#include "Runtime/LoadedLibrary.h"

#include <QDebug>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <unistd.h>

// Qt's setter of the context that every OpenGL context of the process
// shares with (exported by Qt Gui; QOpenGLContext::globalShareContext reads it).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// The engine draws through contexts that share with the process's global
// share context, which Qt makes with the application object when the
// engine is linked in from the start. Loaded later, the engine finds it
// made here instead, before the module is loaded; false when this display
// has no OpenGL.
bool makeGlobalShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return true;
    auto *context = new QOpenGLContext; // the process's for good, as Qt's own would be
    if (!context->create()) {
        delete context;
        return false;
    }
    qt_gl_set_global_share_context(context);
    return true;
}

// Whether the context's OpenGL runs on a graphics card, and not in one of
// the rasterizers that carry OpenGL on the processor where there is no card
// or no driver for it (as on a virtual X server).
bool isAccelerated(QOpenGLContext *context)
{
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!context->makeCurrent(&surface))
        return false;
    const auto *name = context->functions()->glGetString(GL_RENDERER);
    const QString renderer =
        name ? QString::fromLatin1(reinterpret_cast<const char *>(name)) : QString();
    context->doneCurrent();
    static const char *const rasterizers[] = {"llvmpipe", "softpipe", "Software Rasterizer",
                                              "SwiftShader"};
    for (const char *rasterizer : rasterizers)
        if (renderer.contains(QLatin1String(rasterizer), Qt::CaseInsensitive))
            return false;
    return !renderer.isEmpty();
}

// The module beside this library (the build tree and an installation
// alike keep them in one folder), loaded once.
QORWebEngineMakeFunction webEngineMakeFunction()
{
#ifdef SORVINA_WEB_ENGINE_MODULE
    static const QORWebEngineMakeFunction function = []() -> QORWebEngineMakeFunction {
        const QString path = platform::LoadedLibrary::besideLibraryOf(
            reinterpret_cast<const void *>(&webEngineMakeFunction),
            QStringLiteral(SORVINA_WEB_ENGINE_MODULE));
        if (path.isEmpty())
            return nullptr;
        // The engine's sandbox cannot run in a process of the superuser (a
        // program started as root, in a container say): there the engine
        // ends the whole process as its first page loads, unless told to
        // start without the sandbox.
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The engine starts only with a global share context, even when it
        // draws in software.
        if (!makeGlobalShareContext()) {
            qWarning().noquote() << "The web engine needs OpenGL, which this display lacks.";
            return nullptr;
        }
        // Where OpenGL is not accelerated the engine draws in software:
        // through OpenGL on the processor its pages only get slower, and on
        // X its window is made anew when it first shows, losing the keyboard.
        const bool withOpenGL = isAccelerated(QOpenGLContext::globalShareContext());
        platform::LoadedLibrary module(QFile::encodeName(path).constData());
        QORWebEngineMakeFunction make = nullptr;
        QORWebEngineDrawInSoftwareFunction drawInSoftware = nullptr;
        module.resolve(make, QOR_WEB_ENGINE_MAKE_FUNCTION);
        module.resolve(drawInSoftware, QOR_WEB_ENGINE_DRAW_IN_SOFTWARE_FUNCTION);
        if (!module.isLoaded()) {
            qWarning().noquote() << "The web engine could not be loaded:" << module.failure();
            return nullptr;
        }
        if (!withOpenGL)
            drawInSoftware();
        return make;
    }();
    return function;
#else
    return nullptr;
#endif
}

} // namespace

QORWebEngine *QORWebEngine::make(QWidget *parent, Callbacks callbacks)
{
    const QORWebEngineMakeFunction function = webEngineMakeFunction();
    return function ? function(parent, std::move(callbacks)) : nullptr;
}

bool QORWebEngine::isAvailable()
{
    return webEngineMakeFunction() != nullptr;
}
