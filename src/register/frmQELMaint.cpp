// qel: gui
#include "register/frmQELMaint.h"

#include "data/AccessFile.h"
#include "data/Connection.h"
#include "data/Formats.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "data/SendKeys.h"
#include "platform/Appearance.h"
#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/ComboBox.h"
#include "platform/CommandButton.h"
#include "platform/ControlEvents.h"
#include "platform/Hourglass.h"
#include "platform/MaskEdBox.h"
#include "platform/MessageBox.h"
#include "platform/TextBox.h"
#include "register/EventTypes.h"
#include "register/MaintRules.h"
#include "register/frmQELView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

// The one entry window. A QPointer turns null when the window is destroyed, so showWindow() can
// hand platform::showForm an empty slot again.
QPointer<frmQELMaint> frmQELMaint::s_window;

using platform::maskedBox;
using platform::pointFont;
using platform::setRole;
using platform::vbColor;

namespace {

const QString kCaption = QStringLiteral(" QEL - Entry maintenance");

// The background of the box that has the focus. It is set by the Highlight methods and undone by
// ResetBackColor.
const QColor kCyan = vbColor(0xFFFF00);

QFrame *borderedFrame(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Inside the coloured outline the field frames keep the window's own colour.
    frame->setAutoFillBackground(true);
    // The window colour is taken from the application palette, so the frame does not pick up the
    // coloured outline it sits in.
    setRole(frame, QPalette::Window, QApplication::palette().color(QPalette::Window));
    return frame;
}

// A window's recordset: made on first use, and closed before it is opened again.
void freshRecordset(std::unique_ptr<Recordset> &slot)
{
    // There is one Recordset per purpose, created on first use and closed before the caller opens
    // it on a new query.
    if (!slot)
        slot = std::make_unique<Recordset>();
    slot->close();
}

// Wraps a 64-bit number as the single bound value for a query's "?" placeholder.
QVariantList bound(std::int64_t number)
{
    return {QVariant(qlonglong(number))};
}

} // namespace

frmQELMaint::frmQELMaint(QWidget *parent)
    : platform::Form(parent)
{
    setWindowTitle(kCaption);
    // At 96 dpi the client area is 6015 x 7680 twips, which is 401 x 512 pixels.
    setClientSizeTwips(6015, 7680);
    setHelpContextID(2000);
    setFont(pointFont(font(), 8.25, false));
    buildControls();
    connectEvents();
}

frmQELMaint::~frmQELMaint() = default;

frmQELMaint *frmQELMaint::showWindow()
{
    return platform::showForm(s_window);
}

void frmQELMaint::buildControls()
{
    // Runs before the field frames, which are parented to fraOutlineGreen1.
    buildHeading(this, QStringLiteral("QEL Maintenance"), 6015, QRect(120, 1440, 5775, 5085));

    const QFont labelFont = pointFont(font(), 8.25, true);
    auto label = [&](QWidget *parent, const char *name, const QString &text, unsigned colour) {
        return platform::colouredLabel(parent, name, text, labelFont, colour);
    };

    // The field frames sit 30 twips inside the green one too, so that green shows as a thin line.
    fraLabel = borderedFrame(fraOutlineGreen1, "fraLabel");
    placeTwips(fraLabel, 30, 30, 5595, 735);
    lblNarrative = label(fraLabel, "lblNarrative", QStringLiteral("URN:"), 0x800000);
    placeTwips(lblNarrative, 120, 270, 615, 255);
    mskURN = maskedBox(fraLabel, "mskURN", QStringLiteral(">AA999999a"), 9);
    placeTwips(mskURN, 780, 225, 1695, 315);
    Label1 = label(fraLabel, "Label1", QStringLiteral("ID:"), 0x808080);
    placeTwips(Label1, 3120, 270, 375, 255);
    mskID = maskedBox(fraLabel, "mskID", QStringLiteral("##########"), 10);
    setRole(mskID, QPalette::Text, vbColor(0x808080));
    placeTwips(mskID, 3540, 225, 1815, 315);

    // Field frame: captions on the left, input on the right.
    fraLabels = borderedFrame(fraOutlineGreen1, "fraLabels");
    placeTwips(fraLabels, 30, 795, 5595, 4140);
    const unsigned brown = 0x004080;
    // Rows sit 660 twips apart from 270, so row 3 (Amount) is at 270 + 3 * 660 = 2250. Captions go
    // 45 lower to line up with the 315-high inputs.
    const int captionLeft = 120, captionWidth = 1575, inputLeft = 1800, rowStep = 660, firstRow = 270;
    auto rowTop = [&](int row) { return firstRow + row * rowStep; };
    lblDescript = label(fraLabels, "lblDescript", QStringLiteral("Entity:"), brown);
    Label2 = label(fraLabels, "Label2", QStringLiteral("Member No.:"), brown);
    Label3 = label(fraLabels, "Label3", QStringLiteral("Date of birth:"), brown);
    Label4 = label(fraLabels, "Label4", QStringLiteral("Amount:"), brown);
    Label5 = label(fraLabels, "Label5", QStringLiteral("Type:"), brown);
    Label6 = label(fraLabels, "Label6", QStringLiteral("Sent to IR?:"), brown);
    int row = 0;
    // The order of this list fixes each caption's row: Entity row 0 down to Sent row 5.
    for (QLabel *l : {lblDescript, Label2, Label3, Label4, Label5, Label6})
        placeTwips(l, captionLeft, rowTop(row++) + 45, captionWidth, 255);

    auto combo = [&](const char *name) {
        auto *c = new platform::ComboBox(fraLabels);
        c->setObjectName(QLatin1String(name));
        // The placeholder edit text is cleared in Form_Load before the user sees it.
        c->setEditText(QStringLiteral("Combo1"));
        return c;
    };
    cboEntity = combo("cboEntity");
    placeTwips(cboEntity, inputLeft, rowTop(0), 1935, 315);

    txtMemberNo = new platform::TextBox(fraLabels);
    txtMemberNo->setObjectName(QStringLiteral("txtMemberNo"));
    txtMemberNo->setMaxLength(8);
    placeTwips(txtMemberNo, inputLeft, rowTop(1), 1215, 315);
    lblName = label(fraLabels, "lblName", QStringLiteral("name"), 0x808080);
    placeTwips(lblName, 3120, rowTop(1) + 45, 2175, 255);

    mskDOB = maskedBox(fraLabels, "mskDOB", QStringLiteral("##/##/####"), 10);
    placeTwips(mskDOB, inputLeft, rowTop(2), 1215, 315);
    lblAge = label(fraLabels, "lblAge", QStringLiteral("age"), 0x808080);
    placeTwips(lblAge, 3120, rowTop(2) + 45, 1000, 255);

    // With no mask, the amount box is held to its form by the key filter and by the test made when
    // it is left.
    mskAmount = maskedBox(fraLabels, "mskAmount", QString(), 64);
    placeTwips(mskAmount, inputLeft, rowTop(3), 1215, 315);

    cboType = combo("cboType");
    placeTwips(cboType, inputLeft, rowTop(4), 3495, 315);

    chkSent = new QCheckBox(QString(), fraLabels);
    chkSent->setObjectName(QStringLiteral("chkSent"));
    chkSent->setAutoFillBackground(true);
    // A check box fills with the button colour by default; the focus colour goes on the window
    // colour, which it then paints.
    chkSent->setBackgroundRole(QPalette::Window);
    // The grey text matches the other read-only style captions, such as lblName and lblAge.
    setRole(chkSent, QPalette::WindowText, vbColor(0x808080));
    placeTwips(chkSent, inputLeft, rowTop(5), 3495, 315);

    // Buttons.
    fraCommandButtons = borderedFrame(this, "fraCommandButtons");
    placeTwips(fraCommandButtons, 120, 6645, 5775, 855);
    auto button = [&](const char *name, const QString &caption, int left) {
        auto *b = new platform::CommandButton(caption, fraCommandButtons);
        b->setObjectName(QLatin1String(name));
        placeTwips(b, left, 180, 1215, 495);
        return b;
    };
    cmdSave = button("cmdSave", QStringLiteral("&Save"), 180);
    cmdDelete = button("cmdDelete", QStringLiteral("&Delete"), 1575);
    CmdView = button("CmdView", QStringLiteral("&View"), 2970);
    cmdExit = button("cmdExit", QStringLiteral("E&xit"), 4365);

    // The ID box comes last, so that Tab out of it wraps round to the URN box.
    const QList<QWidget *> order{mskURN,  cboEntity, txtMemberNo, mskDOB,  mskAmount, cboType,
                                 chkSent, cmdSave,   cmdDelete,   cmdExit, CmdView,   mskID};
    // Each setTabOrder call links one pair, so chaining them gives the whole ring from mskURN to
    // mskID.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
}

void frmQELMaint::connectEvents()
{
    using platform::ControlEvents;
    // Most boxes share this handler, which turns Enter and Tab into a simulated Tab.
    auto enterAsTab = [this](int &key) { EnterAsTab(key); };

    connect(cmdExit, &QPushButton::clicked, this, &frmQELMaint::cmdExit_Click);
    connect(CmdView, &QPushButton::clicked, this, &frmQELMaint::CmdView_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmQELMaint::cmdSave_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmQELMaint::cmdDelete_Click);

    ControlEvents::onGotFocus(mskURN, [this] { mskURN_GotFocus(); });
    ControlEvents::onLostFocus(mskURN, [this] { mskURN_LostFocus(); });
    ControlEvents::onKeyPress(mskURN, enterAsTab);
    ControlEvents::onGotFocus(mskID, [this] { mskID_GotFocus(); });
    ControlEvents::onLostFocus(mskID, [this] { mskID_LostFocus(); });
    ControlEvents::onKeyPress(mskID, enterAsTab);

    ControlEvents::onKeyPress(cboEntity, enterAsTab);

    ControlEvents::onGotFocus(txtMemberNo, [this] { txtMemberNo_GotFocus(); });
    ControlEvents::onLostFocus(txtMemberNo, [this] { txtMemberNo_LostFocus(); });
    // EnterAsTab runs first and turns Enter or Tab into 0. NumeralsOnly then keeps 0 as 0, which
    // drops the key.
    ControlEvents::onKeyPress(txtMemberNo, [this](int &key) {
        EnterAsTab(key);
        key = NumeralsOnly(key);
    });

    ControlEvents::onGotFocus(mskDOB, [this] { mskDOB_GotFocus(); });
    ControlEvents::onLostFocus(mskDOB, [this] { mskDOB_LostFocus(); });
    ControlEvents::onKeyPress(mskDOB, enterAsTab);
    // The age label follows every change to the date box, not only leaving it.
    connect(mskDOB, &platform::MaskEdBox::Change, this, &frmQELMaint::mskDOB_Change);

    ControlEvents::onGotFocus(mskAmount, [this] { mskAmount_GotFocus(); });
    ControlEvents::onLostFocus(mskAmount, [this] { mskAmount_LostFocus(); });
    // Enter-as-Tab and the amount filter both run inside mskAmount_KeyPress.
    ControlEvents::onKeyPress(mskAmount, [this](int &key) { mskAmount_KeyPress(key); });

    ControlEvents::onGotFocus(cboType, [this] { cboType_GotFocus(); });
    ControlEvents::onKeyPress(cboType, enterAsTab);

    // The box's click event also follows changes the program makes.
    connect(chkSent, &QCheckBox::toggled, this, &frmQELMaint::chkSent_Click);
    ControlEvents::onGotFocus(chkSent, [this] { chkSent_GotFocus(); });
    ControlEvents::onLostFocus(chkSent, [this] { chkSent_LostFocus(); });
    ControlEvents::onKeyPress(chkSent, enterAsTab);
}

// ---------------------------------------------------------------------------------------------
// Load and unload

void frmQELMaint::Form_Load()
{
    // Today's date is read once at load, and every age shown while the window is open is counted
    // to that day.
    m_today = platform::Clock::today();
    lblToday->setText(formatDdMmYy(m_today));

    // Both connections exist before either is opened, so Form_Unload can find and close them in
    // any case.
    cnMain = std::make_unique<Connection>();
    cnQEL = std::make_unique<Connection>();
    // Each wait below shows the busy pointer; it is given back before any message.
    try {
        platform::Hourglass wait;
        // The credit union's connection string is set here, but it is opened further down, where a
        // failure is tolerated. A failure on the register closes the window.
        cnMain->setConnectionString(GetConnectionString(QStringLiteral("Morlaine")));
        cnQEL->setConnectionString(GetConnectionString(QStringLiteral("QEL")));
        cnQEL->open();
    } catch (const QelError &e) {
        // The information icon, as for every file the program cannot reach.
        platform::MessageBox::show(this, QStringLiteral("The register QEL.mdb could not be opened."),
                                   kCaption, platform::MsgButtons::OK, platform::MsgIcon::Information, 1,
                                   e.description());
        // Without its register the window has nothing to work on.
        close();
        return;
    }

    // From here on a failing step is skipped: the window works without the credit union's data.
    try {
        platform::Hourglass wait;
        cnMain->open();
        // This flag decides whether member numbers are looked up, what ClearScreen writes, and
        // whether Form_Unload closes cnMain.
        blnCreditUnionOpen = true;
    } catch (const QelError &) {
        blnCreditUnionOpen = false;
    }

    if (!blnCreditUnionOpen) {
        lblCreditUnionName->setText(QStringLiteral("Credit Union"));
        lblThisYear->setText(QString());
        // The member box is disabled and reads "Not in use". Its maximum length is raised from 8
        // to 12 so that the ten-character text fits.
        txtMemberNo->setEnabled(false);
        txtMemberNo->setReadOnly(true);
        txtMemberNo->setMaxLength(12);
        txtMemberNo->setText(QStringLiteral("Not in use"));
        txtMemberNo->setToolTip(QStringLiteral("Not in use"));
        txtMemberNo->setFocusPolicy(Qt::ClickFocus);
    } else {
        try {
            platform::Hourglass wait;
            freshRecordset(rsControl);
            rsControl->open(QStringLiteral("Select * FROM Control ;"), *cnMain);
            // Only the first row of Control supplies the heading.
            if (!rsControl->eof()) {
                lblCreditUnionName->setText(rsControl->field(QStringLiteral("cuname")).toText());
                lblThisYear->setText(QStringLiteral("Processing for year end ") +
                                     shortDateText(rsControl->field(QStringLiteral("YearEndDate"))));
            }
        } catch (const QelError &) {
            // The heading keeps its texts.
        }
    }

    // Save stays off until lookUp has opened rsEvents on a record or on an empty result.
    cmdSave->setEnabled(false);
    cmdSave->setToolTip(QStringLiteral("Save entry to file"));
    cmdDelete->setToolTip(QStringLiteral("Delete entry"));
    cmdExit->setToolTip(QStringLiteral("Exit program"));
    CmdView->setToolTip(QStringLiteral("View details"));

    cboEntity->clear();
    cboEntity->addItems(EventTypes::kinds());
    // No kind is chosen, and the "Combo1" placeholder text is removed.
    cboEntity->setCurrentIndex(-1);
    cboEntity->setEditText(QString());

    // Moving the focus to the URN box starts the record cycle through mskURN_GotFocus.
    mskURN->setFocus();
}

void frmQELMaint::Form_Unload(bool &cancel)
{
    Q_UNUSED(cancel);
    // Recordsets are closed before the connections they were opened on.
    for (auto *rs : {&rsControl, &rsMemberMain, &rsEvents}) {
        if (*rs && (*rs)->isOpen())
            (*rs)->close();
        rs->reset();
    }
    if (cnQEL && cnQEL->isOpen())
        cnQEL->close();
    cnQEL.reset();
    // cnMain is closed here only when Form_Load managed to open it.
    if (blnCreditUnionOpen) {
        if (cnMain && cnMain->isOpen())
            cnMain->close();
        cnMain.reset();
    }
}

void frmQELMaint::cmdExit_Click()
{
    close();
}

void frmQELMaint::CmdView_Click()
{
    frmQELView::showWindow();
}

// ---------------------------------------------------------------------------------------------
// Showing a record

void frmQELMaint::DisplayRecord()
{
    // The caller must have rsEvents open on a row. lookUp calls this only when the search was not
    // at eof.
    const Recordset &rs = *rsEvents;

    const QString entity = rs.field(QStringLiteral("Entity")).toText();
    QStringList entries;
    for (int i = 0; i < cboEntity->count(); ++i)
        entries << cboEntity->itemText(i);
    // The stored entity is matched to a combo item by its first three characters. With no match,
    // the combo keeps what it showed.
    const int entityIndex = EventTypes::matchEntity(entries, entity);
    if (entityIndex >= 0)
        cboEntity->setCurrentIndex(entityIndex);

    const Value id = rs.field(QStringLiteral("ID"));
    // ID and URN are filled only when empty, so the box the user searched with keeps the text as
    // typed, and the other box gets the stored value.
    if (mskID->typedText().isEmpty() && !id.isNull())
        mskID->setBoxText(id.toText());

    const Value crn = rs.field(QStringLiteral("CRN"));
    if (mskURN->typedText().isEmpty() && !crn.isNull())
        mskURN->setBoxText(crn.toText());

    const Value memberNo = rs.field(QStringLiteral("Memberno"));
    // Without credit union data, the member box keeps "Not in use" and no name is looked up.
    if (blnCreditUnionOpen && !memberNo.isNull()) {
        txtMemberNo->setText(memberNo.toText());
        try {
            platform::Hourglass wait;
            freshRecordset(rsMemberMain);
            rsMemberMain->open(
                QStringLiteral("Select Forename, Surname FROM MemberMain WHERE MemberNo = ? ;"), *cnMain,
                Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly,
                bound(leadingNumber(txtMemberNo->text()).toInt64()));
            if (rsMemberMain->eof()) {
                lblName->setText(QStringLiteral("not known"));
            } else {
                lblName->setText(rsMemberMain->field(QStringLiteral("Forename")).toText() + QLatin1Char(' ') +
                                 rsMemberMain->field(QStringLiteral("Surname")).toText());
            }
        } catch (const QelError &e) {
            // The rest of the record still shows, so that a save cannot write half a screen.
            reportDataFailure(QStringLiteral("The member's name could not be looked up."), e.description());
        }
    }

    const Value dob = rs.field(QStringLiteral("DOB"));
    QDate dobDate;
    // DOB may be stored as a date or as text, and text is read day first. Any other kind, or a
    // date that does not parse, leaves the box unchanged.
    if (dob.kind() == Value::Kind::Date)
        dobDate = dob.toDate();
    else if (dob.kind() == Value::Kind::Text)
        dobDate = parseDayFirstDate(dob.toText());
    if (dobDate.isValid())
        mskDOB->setBoxText(formatDdMmYyyy(dobDate));

    const Value amount = rs.field(QStringLiteral("Amount"));
    // A Null amount shows as "0", which passes the amount test if the row is saved again.
    mskAmount->setBoxText(amount.isNull() ? QStringLiteral("0") : amount.toText());

    const QString type = rs.field(QStringLiteral("Type")).toText();
    // The type list is rebuilt for the entity just chosen, and the item whose code equals the
    // stored type's leading number is selected. For example, Endowment with "4" shows "Additional
    // Age 7 (4)". An empty stored type leaves cboType as ClearScreen left it.
    if (!type.isEmpty()) {
        cboType->clear();
        for (const EventTypes::TypeEntry &entry : EventTypes::typeListFor(cboEntity->currentText()))
            cboType->addItem(entry.label, entry.code);
        const std::int64_t code = leadingNumber(type).toInt64();
        int found = -1;
        for (int i = 0; i < cboType->count(); ++i) {
            if (cboType->itemData(i).toLongLong() == code) {
                found = i;
                break;
            }
        }
        cboType->setCurrentIndex(found);
        if (found < 0)
            cboType->setEditText(QString());
    }

    const Value sent = rs.field(QStringLiteral("RecordOutput"));
    // The checked box carries the submission date in its caption, taken as stored text.
    if (!sent.isNull() && sent.toBool()) {
        chkSent->setChecked(true);
        chkSent->setText(QStringLiteral("Submitted on ") +
                         rs.field(QStringLiteral("PeriodEndSent")).toText());
    } else {
        chkSent->setChecked(false);
        chkSent->setText(QString());
    }
}

void frmQELMaint::ClearScreen()
{
    txtMemberNo->setText(QString());
    // Without credit union data the box is put back to "Not in use", because the line above
    // emptied it.
    if (!blnCreditUnionOpen)
        txtMemberNo->setText(QStringLiteral("Not in use"));
    lblName->setText(QString());
    chkSent->setChecked(false);
    cboEntity->setCurrentIndex(-1);
    cboEntity->setEditText(QString());
    // The mask's placeholder characters stand for an empty date, and the age label is then emptied
    // by the call below.
    mskDOB->setBoxText(QStringLiteral("__/__/____"));
    // A box that was empty already reports no change, yet the age must go with the date.
    mskDOB_Change();
    mskAmount->setBoxText(QStringLiteral("____.__-"));
    cboType->setCurrentIndex(-1);
    cboType->setEditText(QString());
    chkSent->setText(QString());
    chkSent->setChecked(false);
    // With blnOnFile false, the Delete button only clears the screen and never deletes a row.
    blnOnFile = false;
}

// ---------------------------------------------------------------------------------------------
// Focus colours

void frmQELMaint::HighlightText(QLineEdit *box)
{
    // The cyan marks the box being edited. Selecting all of the text makes the first key typed
    // replace it.
    setRole(box, QPalette::Base, kCyan);
    box->setSelection(0, int(box->text().size()));
}

void frmQELMaint::HighlightMasked(platform::MaskEdBox *box)
{
    setRole(box, QPalette::Base, kCyan);
    box->setSelStart(0);
    // A masked box is selected through its own caret API, over the length of its full text
    // including placeholders.
    box->setSelLength(int(box->Text().size()));
}

void frmQELMaint::ResetBackColor(QLineEdit *box)
{
    // The application's Base colour is used rather than a stored one, so a box goes back to the
    // current theme's colour.
    setRole(box, QPalette::Base, QApplication::palette().color(QPalette::Base));
}

// ---------------------------------------------------------------------------------------------
// The record cycle

void frmQELMaint::setWaitingButtons()
{
    // This is the state between records: Exit and View on, Save and Delete off. lookUp turns it
    // round while a record is being edited.
    cmdExit->setEnabled(true);
    cmdSave->setEnabled(false);
    cmdDelete->setEnabled(false);
    CmdView->setEnabled(true);
}

// A database that cannot be used, as every window tells it: the information icon, which is not
// the one for input the user must mend.
void frmQELMaint::reportDataFailure(const QString &sentence, const QString &details)
{
    platform::MessageBox::show(this, sentence, kCaption, platform::MsgButtons::OK,
                               platform::MsgIcon::Information, 1, details);
}

// A register that is an Access file is read but never written: the user learns why, and how
// to convert it, before being asked anything about the entry.
bool frmQELMaint::refuseReadOnlyRegister()
{
    const AccessFile *access = cnQEL ? cnQEL->accessFile() : nullptr;
    // With no connection, or a register that is not an Access file, the caller goes on to write.
    if (!access)
        return false;
    platform::MessageBox::show(this, access->writeRefusal(), kCaption, platform::MsgButtons::OK,
                               platform::MsgIcon::Information);
    return true;
}

void frmQELMaint::mskURN_GotFocus()
{
    setWaitingButtons();
    // A record found by its ID stays on screen while the user is in the URN box.
    if (mskID->typedText().isEmpty())
        ClearScreen();
    // The URN is selected whole, so a new reference typed over the old one replaces it.
    HighlightMasked(mskURN);
}

void frmQELMaint::mskID_GotFocus()
{
    setWaitingButtons();
    // Unlike the URN box, entering the ID box always clears the screen, including a record found
    // by URN.
    ClearScreen();
    HighlightMasked(mskID);
}

void frmQELMaint::mskURN_LostFocus()
{
    ResetBackColor(mskURN);
    // An empty URN passes the search to the ID box, whose lost-focus handler searches by ID.
    if (mskURN->typedText().isEmpty()) {
        mskID->setFocus();
        return;
    }
    lookUp(true);
}

void frmQELMaint::mskID_LostFocus()
{
    ResetBackColor(mskID);
    // An empty ID means no search, and the buttons stay in the waiting state.
    if (mskID->typedText().isEmpty())
        return;
    lookUp(false);
}

void frmQELMaint::lookUp(bool byUrn)
{
    platform::MaskEdBox *other = byUrn ? mskID : mskURN;
    // The search runs only when the other box is empty. After a URN search fills the ID box,
    // leaving the ID box does not search again.
    if (!other->typedText().isEmpty())
        return;

    // The buttons switch to editing before the search. The catch below switches them back when the
    // search fails.
    cmdExit->setEnabled(false);
    cmdSave->setEnabled(true);
    cmdDelete->setEnabled(true);
    CmdView->setEnabled(false);

    try {
        platform::Hourglass wait;
        freshRecordset(rsEvents);
        if (byUrn) {
            // The URN is searched in its formatted form, the same form cmdSave_Click writes to
            // CRN, so saved rows are found again.
            rsEvents->open(QStringLiteral("Select * FROM Qelmoras WHERE CRN = ? ;"), *cnQEL,
                           Recordset::CursorType::Static, Recordset::LockType::Optimistic,
                           {QVariant(mskURN->FormattedText())});
        } else {
            rsEvents->open(QStringLiteral("Select * FROM Qelmoras WHERE ID = ? ;"), *cnQEL,
                           Recordset::CursorType::Static, Recordset::LockType::Optimistic,
                           bound(leadingNumber(mskID->typedText()).toInt64()));
        }
    } catch (const QelError &e) {
        // Nothing was found, so nothing may look savable.
        setWaitingButtons();
        reportDataFailure(QStringLiteral("The register could not be searched."), e.description());
        return;
    }

    // A found row is marked on file, so Delete removes it from the register.
    if (!rsEvents->eof()) {
        DisplayRecord();
        cmdDelete->setText(QStringLiteral("&Delete"));
        cmdDelete->setEnabled(true);
        blnOnFile = true;
        return;
    }

    // The answer is kept in intAnswer, which cmdSave_Click also uses for its own question.
    intAnswer = std::int16_t(platform::MessageBox::show(this, QStringLiteral("Record not on file - Create?"),
                                                        kCaption, platform::MsgButtons::YesNo,
                                                        platform::MsgIcon::Information, 1));
    // On Yes, rsEvents stays open at eof, so Save adds a new row. Delete then reads Reject and
    // only clears the screen.
    if (intAnswer == std::int16_t(platform::MsgAnswer::Yes)) {
        cmdDelete->setText(QStringLiteral("&Reject"));
        if (byUrn) {
            cboEntity->setFocus();
        } else {
            mskURN->setFocus();
            mskURN_GotFocus();
        }
        return;
    }
    // On No, focus returns to the box searched with. Its got-focus handler sets the waiting
    // buttons and highlights the box again.
    if (byUrn) {
        mskURN->setFocus();
        mskURN_GotFocus();
    } else {
        mskID->setFocus();
        mskID_GotFocus();
    }
    blnOnFile = false;
}

int frmQELMaint::selectedTypeIndex() const
{
    // Text typed over a chosen entry leaves no entry chosen.
    const int index = cboType->currentIndex();
    // Choosing "DLA Topup (8)" and then typing over it gives -1, so the row is saved with an empty
    // Type.
    if (index >= 0 && cboType->currentText() == cboType->itemText(index))
        return index;
    return -1;
}

void frmQELMaint::cmdSave_Click()
{
    // Save needs the recordset from lookUp, whether it is on a row or at eof.
    if (!rsEvents || !rsEvents->isOpen())
        return;
    // An Access register is refused before the type question, so the user is never asked something
    // that cannot be saved.
    if (refuseReadOnlyRegister())
        return;

    const int typeIndex = selectedTypeIndex();
    if (EventTypes::expectsType(cboEntity->currentText()) && typeIndex < 0) {
        intAnswer = std::int16_t(platform::MessageBox::show(
            this,
            QStringLiteral(
                "This type of entity usually requires a type and none has been selected - continue save?"),
            QStringLiteral("Saving item"), platform::MsgButtons::YesNo, platform::MsgIcon::None, 2));
        if (intAnswer == std::int16_t(platform::MsgAnswer::No)) {
            // A disabled type box cannot take the focus, so the user is left where they were.
            if (cboType->isEnabled())
                cboType->setFocus();
            return;
        }
    }

    // Checked before anything is written, so that a refused amount leaves the row untouched.
    const std::optional<std::int64_t> amount = MaintRules::AmountTenThousandths(mskAmount->Text());
    // The amount box keeps its text and gets the focus, so the user can shorten the figure.
    if (!amount) {
        platform::MessageBox::show(this, QStringLiteral("The amount is too large to store."), kCaption,
                                   platform::MsgButtons::OK, platform::MsgIcon::Exclamation);
        mskAmount->setFocus();
        return;
    }

    try {
        platform::Hourglass wait;
        // At eof the search found nothing and the user chose to create, so a row is added.
        // Otherwise the found row is edited.
        if (rsEvents->eof())
            rsEvents->addNew();
        else
            rsEvents->edit();
        rsEvents->setField(QStringLiteral("CRN"), Value::text(mskURN->FormattedText()));
        rsEvents->setField(QStringLiteral("Entity"), Value::text(cboEntity->currentText()));
        // The member number is stored as the leading number of the box text.
        rsEvents->setField(QStringLiteral("Memberno"),
                           Value::integer(leadingNumber(txtMemberNo->text()).toInt64()));
        rsEvents->setField(QStringLiteral("DOB"), Value::text(mskDOB->FormattedText()));
        rsEvents->setField(QStringLiteral("Amount"), Value::decimal(*amount));
        // Type holds the chosen item's code as text, for example "8", or an empty text when no
        // item is chosen.
        rsEvents->setField(
            QStringLiteral("Type"),
            Value::text(typeIndex >= 0 ? QString::number(cboType->itemData(typeIndex).toInt()) : QString()));
        rsEvents->setField(QStringLiteral("RecordOutput"), Value::boolean(chkSent->isChecked()));
        // Unchecking clears the submission date. Checking leaves PeriodEndSent as it was.
        if (!chkSent->isChecked())
            rsEvents->setField(QStringLiteral("PeriodEndSent"), Value::null());
        rsEvents->update();
    } catch (const QelError &e) {
        // Nothing is written and the screen stays as it is, so nothing typed is lost.
        try {
            // An error from cancelUpdate is swallowed, so the message reports the failure of the
            // save itself.
            rsEvents->cancelUpdate();
        } catch (const QelError &) {
        }
        reportDataFailure(QStringLiteral("The entry could not be saved."), e.description());
        return;
    }

    // After a save the URN box gets its placeholder and the ID box is emptied. The got-focus call
    // then finds the ID empty and clears the screen again.
    ClearScreen();
    mskURN->setBoxText(QStringLiteral("_________"));
    mskID->setBoxText(QString());
    mskURN->setFocus();
    mskURN_GotFocus();
}

void frmQELMaint::cmdDelete_Click()
{
    // Only a row found on file is deleted. For a record being created, the button reads Reject and
    // only the screen is cleared.
    if (blnOnFile) {
        if (refuseReadOnlyRegister())
            return;
        try {
            platform::Hourglass wait;
            rsEvents->deleteCurrent();
        } catch (const QelError &e) {
            reportDataFailure(QStringLiteral("The entry could not be deleted."), e.description());
            return;
        }
    }
    ClearScreen();
    mskURN->setBoxText(QString());
    mskID->setBoxText(QString());
    mskURN->setFocus();
    mskURN_GotFocus();
}

void frmQELMaint::txtMemberNo_GotFocus()
{
    HighlightText(txtMemberNo);
}

void frmQELMaint::txtMemberNo_LostFocus()
{
    ResetBackColor(txtMemberNo);
    const std::int64_t memberNo = leadingNumber(txtMemberNo->text()).toInt64();
    // There is no lookup without credit union data, or when the text reads as 0, as an empty box
    // does.
    if (!blnCreditUnionOpen || memberNo == 0)
        return;
    try {
        platform::Hourglass wait;
        freshRecordset(rsMemberMain);
        rsMemberMain->open(QStringLiteral("Select * FROM MemberMain WHERE MemberNo = ? ;"), *cnMain,
                           Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly,
                           bound(memberNo));
        if (!rsMemberMain->eof()) {
            lblName->setText(rsMemberMain->field(QStringLiteral("Forename")).toText() + QLatin1Char(' ') +
                             rsMemberMain->field(QStringLiteral("Surname")).toText());
            const Value dob = rsMemberMain->field(QStringLiteral("DOB"));
            // The member's date of birth fills only an empty date box, so a date the user typed is
            // kept.
            if (mskDOB->typedText().isEmpty() && !dob.isNull())
                mskDOB->setBoxText(formatDdMmYyyy(dob.toDate()));
        } else {
            lblName->setText(QStringLiteral("Not known"));
        }
        // This lookup closes its recordset at once. The one DisplayRecord opens stays open until
        // freshRecordset closes it.
        rsMemberMain->close();
    } catch (const QelError &e) {
        reportDataFailure(QStringLiteral("The member could not be looked up."), e.description());
    }
}

// ---------------------------------------------------------------------------------------------
// Field rules

int frmQELMaint::NumeralsOnly(int keyAscii)
{
    return MaintRules::NumeralsOnly(keyAscii);
}

void frmQELMaint::ValidValuesOnly(platform::MaskEdBox *box, int &keyAscii)
{
    // MaintRules decides and this applies the decision. The text is replaced before the caret is
    // placed, so the caret lands in the new text.
    const MaintRules::AmountKey r =
        MaintRules::ValidValuesOnly(box->Text(), box->SelStart(), box->SelLength(), keyAscii);
    if (r.beep)
        platform::Beep::beep();
    if (r.newText)
        box->setBoxText(*r.newText);
    if (r.newSelStart) {
        box->setSelStart(*r.newSelStart);
        // The selection is collapsed so the next key inserts at the caret.
        box->setSelLength(0);
    }
    keyAscii = r.key;
}

void frmQELMaint::EnterAsTab(int &keyAscii)
{
    // Tab is caught as well as Enter, so both move the focus the same way. Zeroing the key keeps
    // it out of the box.
    if (keyAscii == MaintRules::KeyEnter || keyAscii == MaintRules::KeyTab) {
        keyAscii = 0;
        SendKeysViaShell(QStringLiteral("{tab}"));
    }
}

void frmQELMaint::mskDOB_GotFocus()
{
    HighlightMasked(mskDOB);
}

void frmQELMaint::mskDOB_Change()
{
    // The age is worked out again from the full mask text on each change. A partly typed date
    // shows no age.
    lblAge->setText(MaintRules::AgeText(mskDOB->Text(), m_today));
}

void frmQELMaint::mskDOB_LostFocus()
{
    ResetBackColor(mskDOB);
}

void frmQELMaint::mskAmount_GotFocus()
{
    HighlightMasked(mskAmount);
}

void frmQELMaint::mskAmount_KeyPress(int &keyAscii)
{
    // EnterAsTab runs first, so the filter sees 0 for Enter and Tab.
    EnterAsTab(keyAscii);
    ValidValuesOnly(mskAmount, keyAscii);
}

void frmQELMaint::mskAmount_LostFocus()
{
    ResetBackColor(mskAmount);
    // A text that fails the test becomes "0". For example "1,23" fails, since groups need exactly
    // three digits.
    if (!MaintRules::IsAmountNumber(mskAmount->Text()))
        mskAmount->setBoxText(QStringLiteral("0"));
}

void frmQELMaint::cboType_GotFocus()
{
    // The list is rebuilt on each entry from the current entity, so a changed entity changes the
    // choices. An entity without a list leaves the combo empty.
    cboType->clear();
    cboType->setEditText(QString());
    for (const EventTypes::TypeEntry &entry : EventTypes::typeListFor(cboEntity->currentText()))
        cboType->addItem(entry.label, entry.code);
    cboType->setCurrentIndex(-1);
    cboType->setEditText(QString());
}

void frmQELMaint::chkSent_Click()
{
    // Unchecking clears the "Submitted on" caption. Checking adds none, because only DisplayRecord
    // writes that text.
    if (!chkSent->isChecked())
        chkSent->setText(QString());
}

void frmQELMaint::chkSent_GotFocus()
{
    if (chkSent->isChecked())
        chkSent->setToolTip(QStringLiteral("Uncheck this box if you need to submit this record"));
    // The background role is Window, as set in buildControls, so this paints the box cyan while it
    // has the focus.
    setRole(chkSent, chkSent->backgroundRole(), kCyan);
}

void frmQELMaint::chkSent_LostFocus()
{
    // The box goes back to this window's own Window colour.
    setRole(chkSent, chkSent->backgroundRole(), palette().color(QPalette::Window));
}
