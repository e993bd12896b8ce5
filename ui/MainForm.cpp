/*
 * Builds the frameless main window and routes its buttons, keys, timer, drops and closing through
 * Guard to handlers that mostly pass the work to m_commands. The handlers share the flags
 * StopRequested and IsPlaying with the playback code, so stopping a clip is a request, not an
 * immediate end. FormCreate makes the global video device and records the working directory;
 * FormDestroy releases the one and returns to the other, so it must run after FormCreate.
 */
#include "ui/MainForm.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/VideoDevice.h"
#include "playback/PlaybackFlags.h"
#include "playback/PreparedPictures.h"
#include "ui/AccessibleRoles.h"
#include "ui/ClipDrop.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "ui/SkinAssets.h"
#include "ui/SkinWidget.h"
#include "ui/VideoArea.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

#include <memory>

namespace ui {

namespace {

// Called while the constructor initialises its members, where an exception would abandon the whole
// window; an unreadable working directory becomes an empty string instead.
std::string WorkingDirectoryOrEmpty()
{
    try {
        return platform::GetCurrentDir();
    } catch (const platform::Exception&) {
        return { };
    }
}

QFont TextLineFont()
{
    // Tahoma's metrics; fonts-wine keeps it outside fontconfig's path.
    static const QString family = [] {
        // The static keeps the file from being registered again for each label. If loading fails,
        // the id is -1, the family list is empty and the system font is used.
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(layout::TahomaFile));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.constFirst();
    }();
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                  : QFont(family);
    // A size in pixels, not points, keeps the text within the fixed label heights whatever the
    // screen's logical DPI.
    font.setPixelSize(layout::TextPixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

QLabel* MakeTextLine(QWidget* parent, const QRect& geometry, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(TextLineFont());
    label->setTextFormat(Qt::PlainText); // a clip named "<b>" is shown as it is
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

QIcon GlyphIcon(const char* resource)
{
    const QImage glyph = LoadSkinImage(QString::fromLatin1(resource));
    // Without this check a null image would have height 0, and the mask below would ask for the
    // pixel in row -1.
    if (glyph.isNull())
        return { };
    // The bottom-left pixel's colour is transparent, so the strip shows around the face.
    QPixmap pixmap = QPixmap::fromImage(glyph);
    pixmap.setMask(QBitmap::fromImage(
        glyph.createMaskFromColor(glyph.pixel(0, glyph.height() - 1), Qt::MaskInColor)));
    return QIcon(pixmap);
}

// The character a key press types. Qt leaves text() empty for Esc after the X server switches
// keyboards (as XTest input does), so the three keys the window knows fall back on the code.
std::string TypedCharacter(const QKeyEvent& event)
{
    if (!event.text().isEmpty())
        return event.text().toStdString();
    // Any other key without text gives an empty string, which FormKeyPress matches with nothing.
    switch (event.key()) {
    case Qt::Key_Escape: return "\x1b";
    case Qt::Key_Plus: return "+";
    case Qt::Key_Minus: return "-";
    default: return { };
    }
}

// A drag that carries addresses is taken as a copy (ClipDropAction), whatever the dragging
// program proposes; every step of it says so, the drop too.
bool TakeDrag(QDropEvent& event)
{
    const Qt::DropAction action = ClipDropAction(event.possibleActions());
    if (!event.mimeData() || !CarriesAddresses(*event.mimeData()) || action == Qt::IgnoreAction) {
        event.ignore();
        return false;
    }
    // The action may differ from the proposed one, so it is set first and then taken with
    // accept(); acceptProposedAction() would put the proposed one back.
    event.setDropAction(action);
    event.accept();
    return true;
}

} // namespace

// Members are built in the order the header declares them, not the order of this list. m_commands
// is declared last, so the adapters and m_prepared exist when it takes them, and it is destroyed
// before them. Without pictures it gets a null pointer for m_prepared.
TfrmMain::TfrmMain(std::vector<std::string> arguments, platform::MediaStreamFactory& media,
                   platform::FirstPictureMaker* pictures)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      FileList(WorkingDirectoryOrEmpty(), &m_waitCursor),
      dlgOpenMedia(this),
      m_arguments(std::move(arguments)),
      m_prepared(pictures ? std::make_unique<playback::PreparedPictures>(*pictures) : nullptr),
      m_commands(m_view, media, FileList, Position, m_startTimer, m_dialogChooser, m_prepared.get())
{
    InstallAccessibleRoles();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(layout::Caption));
    setFixedSize(layout::Form);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    // Sibling widgets stack in the order they are made, so the skin comes first and lies beneath
    // the video area and the button strip.
    CoolForm1 = new SkinWidget(this, LoadSkinImage(QString::fromLatin1(layout::SkinPicture)),
                               LoadSkinBlob(QString::fromLatin1(layout::SkinRegion)));
    CoolForm1->setObjectName(QStringLiteral("CoolForm1"));

    TV = new VideoArea(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setGeometry(layout::TV);
    TV->setAccessibleName(QString::fromLatin1(layout::NoClip));
    TV->setAccessibleDescription(QString::fromLatin1(layout::VideoAreaDescription));
    TV->onClick = [this] { Guard([this] { TVClick(); }); };

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(layout::Panel1);
    // A child widget does not paint its palette's Window colour by itself; without this the
    // strip's colour would not show.
    Panel1->setAutoFillBackground(true);
    QPalette strip = Panel1->palette();
    strip.setColor(QPalette::Window, layout::Panel1Colour);
    Panel1->setPalette(strip);

    SpeedButton4 = MakeButton(layout::SpeedButton4, QStringLiteral("SpeedButton4"));
    SpeedButton1 = MakeButton(layout::SpeedButton1, QStringLiteral("SpeedButton1"));
    SpeedButton2 = MakeButton(layout::SpeedButton2, QStringLiteral("SpeedButton2"));
    SpeedButton3 = MakeButton(layout::SpeedButton3, QStringLiteral("SpeedButton3"));
    // Hiding these two does not disable their handlers: "+" and "-" call the same ones.
    SpeedButton1->hide();
    SpeedButton2->hide();
    connect(SpeedButton4, &QToolButton::clicked, this,
            [this] { Guard([this] { OpenandPlayFile1Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { Guard([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this,
            [this] { Guard([this] { SpeedButton2Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this,
            [this] { Guard([this] { SpeedButton3Click(); }); });

    lName = MakeTextLine(Panel1, layout::lName, QStringLiteral("lName"));
    LSize = MakeTextLine(Panel1, layout::LSize, QStringLiteral("LSize"));

    // Only the interval is set here; the timer is handed on as m_startTimer, through which other
    // code controls it.
    Timer1.setInterval(layout::StartTimerMs);
    connect(&Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(); }); });

    // Centred on the primary display, halves rounded down, never above or left of it.
    const QSize display = QGuiApplication::primaryScreen()->geometry().size();
    // On a 1920 by 1080 display this gives (1920 - 779) / 2 = 570 and (1080 - 582) / 2 = 249; on
    // one 640 wide, -69 becomes 0.
    move(std::max(0, (display.width() - width()) / 2),
         std::max(0, (display.height() - height()) / 2));
}

// Defined here because the header only declares PreparedPictures, and the unique_ptr needs the
// complete type to delete it.
TfrmMain::~TfrmMain() = default;

QToolButton* TfrmMain::MakeButton(const layout::Button& placement, const QString& objectName)
{
    auto* button = new QToolButton(Panel1);
    button->setObjectName(objectName);
    button->setGeometry(placement.geometry);
    button->setAutoRaise(true);
    // The focus stays with the window, so a click on a button does not take the keys away from
    // keyPressEvent.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(GlyphIcon(placement.glyph));
    button->setIconSize(placement.geometry.size());
    button->setToolTip(QString::fromLatin1(placement.hint));
    button->setAccessibleName(QString::fromLatin1(placement.name));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"
                                         "QToolButton:hover { border: 1px solid #5a5a5a; }"));
    return button;
}

void TfrmMain::FormCreate()
{
    // Releases an earlier device before the new one is made; the assignment alone would keep both
    // alive for a moment.
    platform::DirectDrawObject.reset();
    platform::DirectDrawObject = platform::VideoDevice::Create();
    // Must come before SetCurrentDir below, as FormDestroy goes back to this folder.
    FStartDir = platform::GetCurrentDir();
    Position.FCurrentIndex = 0;
    if (m_arguments.size() != 1)
        return;
    // Resolved before the folder changes: "clips/a.bin" started from /home/u means
    // /home/u/clips/a.bin, but resolved afterwards it would become /home/u/clips/clips/a.bin.
    const std::string fullPath = platform::FullPathName(m_arguments.front());
    try {
        platform::SetCurrentDir(platform::ExtractFilePath(fullPath));
    } catch (const platform::EInOutError&) {
        // The folder list fails on the same folder and reports it.
    }
    dlgOpenMedia.FileName = fullPath;
    PrepareFileList(fullPath);
}

void TfrmMain::FormDestroy()
{
    // Released first, so the device is gone even if changing the folder throws.
    platform::DirectDrawObject.reset();
    platform::SetCurrentDir(FStartDir);
}

void TfrmMain::FormKeyPress(const std::string& Key)
{
    if (Key == "\x1b") {
        playback::StopRequested = true;
        m_commands.CancelPendingPlayback();
        // During playback Esc only asks the clip to stop and the window stays; with nothing
        // playing it closes the window.
        if (!playback::IsPlaying)
            close();
    }
    if (Key == "+")
        SpeedButton2Click();
    if (Key == "-")
        SpeedButton1Click();
}

void TfrmMain::FormCloseQuery(bool& CanClose) { playback::FormCloseQuery(CanClose); }

void TfrmMain::SpeedButton3Click()
{
    playback::StopRequested = true;
    m_commands.CancelPendingPlayback();
    // Unlike Esc, this tries to close even during playback; closeEvent then lets
    // playback::FormCloseQuery decide.
    close();
}

void TfrmMain::TVClick() { ui::ShowMessage(" Tesmari Reelmond v 1.2 "); }

void TfrmMain::PrepareFileList(const std::string& FileName)
{
    // The namespace is needed: the plain name would find this member function instead.
    navigation::PrepareFileList(FileList, Position, m_startTimer, FileName);
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    const std::string key = TypedCharacter(*event);
    Guard([&] { FormKeyPress(key); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Starts as true, so a query that throws before setting it does not keep the window open.
    bool CanClose = true;
    Guard([&] { FormCloseQuery(CanClose); });
    if (CanClose)
        event->accept();
    else
        event->ignore();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) { TakeDrag(*event); }

void TfrmMain::dragMoveEvent(QDragMoveEvent* event) { TakeDrag(*event); }

void TfrmMain::dropEvent(QDropEvent* event)
{
    if (!TakeDrag(*event))
        return;
    // Handled from the event loop, so the dragging program hears at once that the drop is
    // done instead of waiting for the whole playback.
    auto dropped = std::make_shared<QMimeData>();
    // The event's data belongs to the drag and may be gone when the timer fires, so the addresses
    // are copied into an object the lambda shares.
    dropped->setUrls(event->mimeData()->urls());
    // With this as the context object, the pending call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, this, [this, dropped] { Guard([&] { FormDrop(*dropped); }); });
}

void TfrmMain::FormDrop(const QMimeData& dropped)
{
    // A filled refusal means there is no path to use, so it is tested first.
    const ClipDrop drop = ReadClipDrop(dropped);
    if (!drop.refusal.empty())
        ui::ShowMessage(drop.refusal);
    else
        m_commands.OpenDroppedFile(drop.path);
}

} // namespace ui
