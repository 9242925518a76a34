#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QProgressBar;

// The status window of a PostScript conversion: the converter's current
// message above a busy indicator. Closing it asks the conversion to stop.
class VRNPSConverterWindow : public QDialog
{
public:
    explicit VRNPSConverterWindow(QWidget *parent = nullptr);

    QLineEdit *statusField() const { return m_statusField; }
    QProgressBar *statusProgress() const { return m_statusProgress; }
    // Called when the user closes the window.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

protected:
    void reject() override;

private:
    QLineEdit *m_statusField;
    QProgressBar *m_statusProgress;
    std::function<void()> m_closeHandler;
};
