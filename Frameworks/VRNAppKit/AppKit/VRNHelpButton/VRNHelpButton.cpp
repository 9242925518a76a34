/*
 * Makes a push button that is its own target and opens help from three stored strings. init() and
 * initWithCoder() both end in setParameters(), so title, look and action are rebuilt rather than
 * archived.
 */
#include "AppKit/VRNHelpButton/VRNHelpButton.h"

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Interface/Button.h"

#include <QPushButton>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNHelpButton, [](Class &cls) {
    cls.addAction(QStringLiteral("showHelp:"), &VRNHelpButton::showHelp);
})

void VRNHelpButton::init()
{
    Button::init();
    setParameters();
}

void VRNHelpButton::setParameters()
{
    setTitle(QStringLiteral("?"));
    // Tooltip and style depend on the native widget being a QPushButton; target and action are set
    // either way.
    if (auto *button = qobject_cast<QPushButton *>(controlWidget())) {
        button->setToolTip(QStringLiteral("Help"));
        button->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid #999; border-radius: 10px; font-weight: bold; "
            "min-width: 18px; max-width: 20px; min-height: 18px; max-height: 20px; }"));
    }
    // Needs a shared owner, so setParameters() must not be called from a constructor.
    setTarget(shared_from_this());
    setAction(QStringLiteral("showHelp:"));
}

void VRNHelpButton::showHelp(Object *)
{
    vrnappkit::openHelpAnchor(m_helpAnchor, m_helpPage, m_helpBook);
}

void VRNHelpButton::encodeWithCoder(KeyedArchiver &coder) const
{
    // The keys must match those in initWithCoder(), or the strings are lost on decoding.
    coder.encodeString(m_helpBook, QStringLiteral("helpBook"));
    coder.encodeString(m_helpPage, QStringLiteral("helpPage"));
    coder.encodeString(m_helpAnchor, QStringLiteral("helpAnchor"));
}

bool VRNHelpButton::initWithCoder(KeyedUnarchiver &coder)
{
    m_helpBook = coder.decodeString(QStringLiteral("helpBook"));
    m_helpPage = coder.decodeString(QStringLiteral("helpPage"));
    m_helpAnchor = coder.decodeString(QStringLiteral("helpAnchor"));
    setParameters();
    return true;
}
