// qel: gui
#pragma once

#include "platform/FileDialog.h"
#include "platform/Form.h"
#include "returns/periodic/PeriodicReturnWriter.h"

#include <QPointer>
#include <cstdint>
#include <memory>

class Connection;
class Recordset;
class QLabel;
class QListWidget;

namespace platform {
class CommandButton;
class MaskEdBox;
} // namespace platform

// The periodic return window: lists the events pending when it opened, proposes a period end,
// writes "IRReturn.txt" from them and marks them sent, or puts an earlier return back from its
// log copy.
class frmQELOUTPUT : public platform::Form
{
    Q_OBJECT
public:
    explicit frmQELOUTPUT(QWidget *parent = nullptr);
    ~frmQELOUTPUT() override;

    // The one periodic return window: loads it when it is not open, else brings it forward.
    static frmQELOUTPUT *showWindow();

    // What the user is told of a run that failed: what the returns folder and the register now
    // hold, and why.
    static QString failureText(const PeriodicReturnWriter::Outcome &outcome);

protected:
    void Form_Load() override;
    void Form_Unload(bool &cancel) override;

private:
    void buildControls();

    void mskPEnd_GotFocus();
    void mskPEnd_KeyPress(int &keyAscii);
    void mskPEnd_LostFocus();
    void cmdXML_Click();
    void cmdRecreate_Click();
    void cmdExit_Click();

    // The period-end text put back to the proposal after "Invalid period end date!".
    void refusePeriodEnd();

    QLabel *Label2 = nullptr;
    platform::MaskEdBox *mskPEnd = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *List1 = nullptr;
    platform::CommandButton *cmdXML = nullptr;
    platform::CommandButton *cmdRecreate = nullptr;
    platform::CommandButton *cmdExit = nullptr;
    platform::OpenFileRequest CD;

    // The connection first, so that the snapshot over it goes before it.
    std::unique_ptr<Connection> cnQEL;
    std::unique_ptr<Recordset> rsQEL;
    std::int32_t lngMinID = 0;
    std::int32_t lngMaxID = 0;

    static QPointer<frmQELOUTPUT> s_window;
};
