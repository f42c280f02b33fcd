// qel: gui
#pragma once

#include "platform/Form.h"
#include "windowparts/WindowHeading.h"

#include <QDate>
#include <QPointer>
#include <cstdint>
#include <memory>

class Connection;
class Recordset;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace platform {
class CommandButton;
class MaskEdBox;
} // namespace platform

// The entry maintenance window: finds a register entry by its URN or its ID, then creates,
// edits, saves or deletes it, with the member's name and the child's age looked up.
class frmQELMaint : public platform::Form, private WindowHeading
{
    Q_OBJECT
public:
    explicit frmQELMaint(QWidget *parent = nullptr);
    ~frmQELMaint() override;

    // The one entry window: loads it when it is not open, else brings it forward.
    static frmQELMaint *showWindow();

    // The digits and Backspace pass; every other key becomes 0.
    static int NumeralsOnly(int keyAscii);
    // The amount key filter over the box's text, caret and selection.
    static void ValidValuesOnly(platform::MaskEdBox *box, int &keyAscii);

protected:
    void Form_Load() override;
    void Form_Unload(bool &cancel) override;

private:
    void buildControls();
    void connectEvents();

    void DisplayRecord();
    void ClearScreen();
    void HighlightText(QLineEdit *box);
    void HighlightMasked(platform::MaskEdBox *box);
    void ResetBackColor(QLineEdit *box);
    void EnterAsTab(int &keyAscii);

    // The look-up shared by both key boxes.
    void lookUp(bool byUrn);
    void setWaitingButtons();
    void reportDataFailure(const QString &sentence, const QString &details);
    bool refuseReadOnlyRegister();
    int selectedTypeIndex() const;

    void cmdExit_Click();
    void CmdView_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void mskURN_GotFocus();
    void mskURN_LostFocus();
    void mskID_GotFocus();
    void mskID_LostFocus();
    void txtMemberNo_GotFocus();
    void txtMemberNo_LostFocus();
    void mskDOB_GotFocus();
    void mskDOB_Change();
    void mskDOB_LostFocus();
    void mskAmount_GotFocus();
    void mskAmount_KeyPress(int &keyAscii);
    void mskAmount_LostFocus();
    void cboType_GotFocus();
    void chkSent_Click();
    void chkSent_GotFocus();
    void chkSent_LostFocus();

    // Field frames; the heading and outline frames come from WindowHeading.
    QFrame *fraLabel = nullptr;
    QFrame *fraLabels = nullptr;
    QFrame *fraCommandButtons = nullptr;

    QLabel *lblNarrative = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblDescript = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblAge = nullptr;

    platform::MaskEdBox *mskURN = nullptr;
    platform::MaskEdBox *mskID = nullptr;
    QComboBox *cboEntity = nullptr;
    QLineEdit *txtMemberNo = nullptr;
    platform::MaskEdBox *mskDOB = nullptr;
    platform::MaskEdBox *mskAmount = nullptr;
    QComboBox *cboType = nullptr;
    QCheckBox *chkSent = nullptr;

    platform::CommandButton *cmdSave = nullptr;
    platform::CommandButton *cmdDelete = nullptr;
    platform::CommandButton *CmdView = nullptr;
    platform::CommandButton *cmdExit = nullptr;

    // Connections first, so that the recordsets over them go before them.
    std::unique_ptr<Connection> cnQEL;
    std::unique_ptr<Connection> cnMain;
    std::unique_ptr<Recordset> rsEvents;
    std::unique_ptr<Recordset> rsControl;
    std::unique_ptr<Recordset> rsMemberMain;

    bool blnOnFile = false;
    bool blnCreditUnionOpen = false;
    std::int16_t intAnswer = 0;

    // The day the window loaded, which lblToday shows and the age counts from.
    QDate m_today;

    static QPointer<frmQELMaint> s_window;
};
