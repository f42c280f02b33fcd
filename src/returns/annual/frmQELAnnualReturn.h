// qel: gui
#pragma once

#include "platform/Form.h"
#include "windowparts/WindowHeading.h"

#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>

class Connection;
class Recordset;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace platform {
class CommandButton;
class MaskEdBox;
} // namespace platform

// The annual return window: a tab for each edition of the credit union's system, each taking
// the tax year and the accounts that hold the scheme money, and writing "QELANRTN.txt".
class frmQELAnnualReturn : public platform::Form, private WindowHeading
{
    Q_OBJECT
public:
    explicit frmQELAnnualReturn(QWidget *parent = nullptr);
    ~frmQELAnnualReturn() override;

    // The one annual return window: loads it when it is not open, else brings it forward.
    static frmQELAnnualReturn *showWindow();

protected:
    void Form_Load() override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void connectEvents();

    void cmdExit1_Click();
    void cmdExit2_Click();
    void cmdOutput1_Click();
    void cmdOutput2_Click();

    void mskStartDate_GotFocus(platform::MaskEdBox *start);
    void mskEndDate_GotFocus(platform::MaskEdBox *end, platform::MaskEdBox *start);
    void mskDate_LostFocus(platform::MaskEdBox *box);
    void optShareAcc_Click();
    void EnterAsTab(int &keyAscii);

    void reportFailure(const QString &sentence, const QString &reason);
    // A failure of the load step: reported at once when the window shows already, else as soon
    // as it does.
    void loadFailed(const QString &sentence, const QString &reason);

    // Inside fraOutlineGreen1 of the heading.
    QTabWidget *SSTab = nullptr;

    // Tab 0: Morlaine I.
    QFrame *fraDates1 = nullptr;
    QLabel *lblStart1 = nullptr;
    QLabel *lblEnd1 = nullptr;
    platform::MaskEdBox *mskStartDate1 = nullptr;
    platform::MaskEdBox *mskEndDate1 = nullptr;
    QGroupBox *fraAccount1 = nullptr;
    std::array<QRadioButton *, 5> optShareAcc{}; // indexes 1 to 4
    platform::CommandButton *cmdOutput1 = nullptr;
    platform::CommandButton *cmdExit1 = nullptr;

    // Tab 1: Morlaine II.
    QFrame *fraDates2 = nullptr;
    QLabel *lblStart2 = nullptr;
    QLabel *lblEnd2 = nullptr;
    platform::MaskEdBox *mskStartDate2 = nullptr;
    platform::MaskEdBox *mskEndDate2 = nullptr;
    QGroupBox *fraAccount2 = nullptr;
    QListWidget *lstProduct = nullptr;
    platform::CommandButton *cmdOutput2 = nullptr;
    platform::CommandButton *cmdExit2 = nullptr;

    // Shared with the connections kept for the next load (see Form_Load).
    std::shared_ptr<Connection> cnMain;
    std::shared_ptr<Connection> cnTran;
    std::unique_ptr<Recordset> rsControl;
    std::unique_ptr<Recordset> rsProduct;

    QStringList m_loadFailure; // sentence and reason, waiting for the window to show

    static QPointer<frmQELAnnualReturn> s_window;
};
