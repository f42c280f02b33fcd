// qel: gui
#pragma once

#include "platform/Form.h"

class QLabel;

namespace platform {
class CommandButton;
}

// The About box: the program's title, version and description, and a way to the system
// information program.
class frmAbout : public platform::Form
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    // Shows the one About box, loading it afresh when it is not open; a new box opens centred
    // on owner.
    static frmAbout *showWindow(QWidget *owner = nullptr);

    // Starts the system information program, or tells the user it is unavailable.
    void StartSysInfo();

    void cmdOK_Click();
    void cmdSysInfo_Click();

protected:
    void Form_Load() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_lblTitle = nullptr;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblDescription = nullptr;
    QLabel *m_lblDisclaimer = nullptr;
    platform::CommandButton *m_cmdOK = nullptr;
    platform::CommandButton *m_cmdSysInfo = nullptr;
};
