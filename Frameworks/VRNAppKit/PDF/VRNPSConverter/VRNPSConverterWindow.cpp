/*
 * Builds the status dialog of a conversion, a read-only message line above a busy bar, and passes
 * the user's close on to the conversion through an optional handler.
 */
#include "VRNPSConverterWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

VRNPSConverterWindow::VRNPSConverterWindow(QWidget *parent)
    : QDialog(parent), m_statusField(new QLineEdit(this)), m_statusProgress(new QProgressBar(this))
{
    setWindowTitle(QCoreApplication::translate("VRNPSConverter", "Converting PostScript"));
    m_statusField->setReadOnly(true);
    m_statusField->setFrame(false);
    m_statusField->setMinimumWidth(360);
    // No range: the bar shows that work goes on, not how much is done.
    m_statusProgress->setRange(0, 0);
    m_statusProgress->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_statusField);
    layout->addWidget(m_statusProgress);
    setModal(true);
}

void VRNPSConverterWindow::reject()
{
    // The handler runs before the base class hides the dialog, so it still finds the window open.
    if (m_closeHandler)
        m_closeHandler();
    QDialog::reject();
}
