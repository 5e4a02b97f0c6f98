#pragma once
// The seam between the parameter transfers and their progress window (frmProgress): the transfers
// drive the window through these calls only, so they run headless. Start-up installs the window
// itself; tests install the recorder. Without either (the headless default) no window is ever
// loaded and every call does nothing.
//
// The cancel flag stays where the window sets it (AppState::intProgressCancel).

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tormelle {

class TransferWindow {
public:
    virtual ~TransferWindow() = default;
    /// Whether the progress window is loaded.
    virtual bool isLoaded() const = 0;
    /// Loads the window when it is not loaded (which clears the cancel flag), gives it its compact
    /// height, shows it without blocking and sets the bar to 0 of `maximum`.
    virtual void open(int maximum) = 0;
    /// A window left open as an error report goes back to a running transfer: its caption and
    /// button become those of a transfer again and the cancel flag is cleared; its messages stay.
    virtual void resume() = 0;
    /// The bar.
    virtual int value() const = 0;
    virtual int maximum() const = 0;
    /// Sets the bar (clipped to 0 .. maximum) and its value label.
    virtual void setValue(int value) = 0;
    /// One step: the bar and its value label advance by one while below the maximum.
    virtual void advance() = 0;
    /// The line that names the item being transferred (empty: cleared).
    virtual void setItemText(const QString& text) = 0;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    /// Appends an entry to the message list and shows the list at the larger height.
    virtual void listMessage(const QString& entry) = 0;
    /// The message list's entries, as they were listed (empty when none).
    virtual QString messages() const = 0;
    /// Whether the window has grown to show messages (its height is no longer the compact one).
    virtual bool isEnlarged() const = 0;
    /// Whether the window stays open as the error report of an ended transfer (its button closes it).
    virtual bool isErrorReport() const = 0;
    /// After a cancel: caption and button texts of a transfer, the item line cleared, unloaded.
    virtual void cancelClose() = 0;
    /// The end of a transfer: a compact window is unloaded; an enlarged one stays open as an error
    /// report (caption 7003, the bar full, the button a Close button).
    virtual void endTransfer() = 0;
};

/// Without windows: nothing is ever loaded.
class HeadlessTransferWindow : public TransferWindow {
public:
    bool isLoaded() const override { return false; }
    void open(int) override {}
    void resume() override {}
    int value() const override { return 0; }
    int maximum() const override { return 0; }
    void setValue(int) override {}
    void advance() override {}
    void setItemText(const QString&) override {}
    QString caption() const override { return {}; }
    void setCaption(const QString&) override {}
    void listMessage(const QString&) override {}
    QString messages() const override { return {}; }
    bool isEnlarged() const override { return false; }
    bool isErrorReport() const override { return false; }
    void cancelClose() override {}
    void endTransfer() override {}
};

/// Keeps the window's state in memory and records what the transfers did with it.
class RecordingTransferWindow : public TransferWindow {
public:
    bool isLoaded() const override { return loaded; }
    void open(int maximum) override;
    void resume() override;
    int value() const override { return bar; }
    int maximum() const override { return barMaximum; }
    void setValue(int value) override;
    void advance() override;
    void setItemText(const QString& text) override { itemText = text; }
    QString caption() const override { return windowCaption; }
    void setCaption(const QString& caption) override { windowCaption = caption; }
    void listMessage(const QString& entry) override;
    QString messages() const override { return messageText; }
    bool isEnlarged() const override { return enlarged; }
    bool isErrorReport() const override { return errorReport; }
    void cancelClose() override;
    void endTransfer() override;

    bool loaded = false;
    bool enlarged = false;
    bool errorReport = false;      ///< left open as an error report (Close button)
    int bar = 0;
    int barMaximum = 0;
    QString itemText;
    QString windowCaption;
    QString messageText;           ///< the message list as the window shows it
    int opens = 0;                 ///< loads of the window
    QList<int> setValues;          ///< values the transfers set (not the steps)
    int steps = 0;                 ///< advance() calls
    /// Runs after each step with the number of steps so far (a test presses Cancel here).
    std::function<void(int steps)> onStep;
};

/// The process-wide window; headless until start-up or a test sets another.
TransferWindow& transferWindow();
/// Replaces it (takes ownership); nullptr restores the headless one.
void setTransferWindow(std::unique_ptr<TransferWindow> window);
/// Installs a recorder and returns it (owned by the accessor).
RecordingTransferWindow& installRecordingTransferWindow();

}  // namespace tormelle
