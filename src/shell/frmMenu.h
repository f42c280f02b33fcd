// qel: gui
#pragma once

#include "data/DatabaseSettings.h"
#include "platform/Form.h"

#include <QPixmap>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;

namespace platform {
class CommandButton;
}

// The main window. Its settings controls are the program's settings store, read live by
// whatever builds a connection or translates a query.
class frmMenu : public platform::Form, public DatabaseSettings
{
    Q_OBJECT
public:
    // Builds the controls and registers the window as DatabaseSettings::current(); the saved
    // settings reach the controls only when Form_Load runs.
    explicit frmMenu(QWidget *parent = nullptr);
    // Gives up the registration if this window still holds it.
    ~frmMenu() override;

    // Each getter reads its control on every call, so a change the user makes is seen at once; the
    // check boxes read as 1 when checked, else 0.
    QString txtDatabase() const override;
    int chkSQL() const override;
    int chkAdmin() const override;
    QString sqlUserName() const override;
    QString sqlPW() const override;
    QString SQLSubset() const override;
    void setMainCaption(const QString &caption) override;

    void cmdEntry_Click();
    void cmdEnquiry_Click();
    void cmdOutput_Click();
    void cmdAnnualReturn_Click();
    void cmdSubmit_Click();
    void cmdEditReturn_Click();
    void cmdEditAnReturn_Click();
    void cmdExit_Click();
    void mnuAbout_Click();
    void mnuExit_Click();

protected:
    void Form_Load() override;
    // Closing the window ends the whole program.
    void closeEvent(QCloseEvent *event) override;

private:
    // Opens a file from the returns folder in an editor, telling the user when the file is missing
    // or no editor starts.
    void openInNotepad(const QString &fileName);
    // missing: the file is not there; otherwise no editor could open it, for the reason why.
    void tellNotOpened(const QString &file, bool missing, const QString &why);

    // Drawn once when the window is built, and shown both behind the window and in Picture1.
    QPixmap m_picture;

    QMenuBar *m_menuBar = nullptr;
    QMenu *m_munufile = nullptr;
    QAction *m_mnuAbout = nullptr;
    QAction *m_mnuDash = nullptr;
    QAction *m_mnuExit = nullptr;

    QLabel *m_Picture1 = nullptr;
    // Hidden; read only through the getters.
    QLineEdit *m_SQLSubset = nullptr;
    QLineEdit *m_sqlUserName = nullptr;
    QLineEdit *m_sqlPW = nullptr;
    QCheckBox *m_chkAdmin = nullptr;
    QLineEdit *m_txtDatabase = nullptr;
    QCheckBox *m_chkSQL = nullptr;

    QGroupBox *m_fraButtons = nullptr;
    platform::CommandButton *m_cmdEntry = nullptr;
    platform::CommandButton *m_cmdEnquiry = nullptr;
    platform::CommandButton *m_cmdOutput = nullptr;
    platform::CommandButton *m_cmdSubmit = nullptr;
    platform::CommandButton *m_cmdEditReturn = nullptr;
    platform::CommandButton *m_cmdAnnualReturn = nullptr;
    platform::CommandButton *m_cmdEditAnReturn = nullptr;
    platform::CommandButton *m_cmdExit = nullptr;
};
