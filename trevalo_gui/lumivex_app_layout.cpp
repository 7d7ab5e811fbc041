// The widget tree of the main window. Margins follow a packing model: each
// widget has its own outer margins, so the gap between two neighbours is the
// sum of their facing margins.

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "trevalo_gui/clickable_label.h"
#include "trevalo_gui/console.h"
#include "trevalo_gui/lanczos.h"
#include "trevalo_gui/lumivex_app.h"
#include "trevalo_gui/page_view.h"
#include "trevalo_gui/resources.h"
#include "trevalo_gui/theme.h"

namespace lumivex::gui {

namespace {

// Passed to lanczos3_resize as both the width and the height of the header picture.
constexpr int HERO_SIZE = 40;
// The banner frame keeps this fixed height whether or not a banner ever arrives, so the layout
// does not jump when one does.
constexpr int BANNER_STRIP_HEIGHT = 100;

// The parent takes ownership through Qt's object tree, so no caller deletes these widgets.
QFrame* styled_frame(QWidget* parent, const char* style) {
    auto* frame = new QFrame(parent);
    set_frame_style(frame, style);
    return frame;
}

QLabel* styled_label(const QString& text, QWidget* parent, const char* style) {
    auto* label = new QLabel(text, parent);
    set_label_style(label, style);
    // Plain text, so a file name containing < or & is shown as it is and not read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* styled_button(const QString& text, QWidget* parent, const char* style) {
    auto* button = new QPushButton(text, parent);
    set_button_style(button, style);
    return button;
}

// The 40 x 40 header picture from "icon.jpg", or nothing.
std::optional<QPixmap> load_hero_image() {
    // Each of the three steps can fail: a missing or unreadable file, a failed resize or a failed
    // conversion. Any failure gives nothing, and the header then has no picture.
    const QImage picture(ICON_PATH());
    if (picture.isNull()) return std::nullopt;
    const QImage scaled = lanczos3_resize(picture, HERO_SIZE, HERO_SIZE);
    if (scaled.isNull()) return std::nullopt;
    const QPixmap pixmap = QPixmap::fromImage(scaled);
    if (pixmap.isNull()) return std::nullopt;
    return pixmap;
}

}  // namespace

// Builds the tree top to bottom and fills the member widget pointers. The greeting needs output
// and the banner thread needs banner_label, so both come last.
void LumivexApp::_build_ui() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* root = new QVBoxLayout(central);
    // The root adds no gaps of its own; under the packing model every gap comes from the widgets'
    // own margins.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: title block on the left, status on the right.
    QFrame* header = styled_frame(central, "Header");
    root->addWidget(header);
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(16, 10, 16, 10);
    header_row->setSpacing(0);

    QFrame* left_group = styled_frame(header, "Header");
    auto* grid = new QGridLayout(left_group);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The header picture is tried only when icon_image already holds a picture, so _load_icon must
    // have run before this for the hero to appear.
    if (_has_icon_image()) {
        hero_image = load_hero_image();
        if (hero_image) {
            auto* hero_label = new QLabel(left_group);
            hero_label->setObjectName(QStringLiteral("hero_label"));
            hero_label->setPixmap(*hero_image);
            // The right margin is the gap between the picture and the title.
            hero_label->setContentsMargins(0, 0, 10, 0);
            // Spans rows 0 and 1 of column 0, so the picture sits beside both the title and the
            // subtitle, centred vertically.
            grid->addWidget(hero_label, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    grid->addWidget(styled_label(QStringLiteral("Lumivex"), left_group, "HeaderTitle"), 0, 1, Qt::AlignLeft);
    grid->addWidget(styled_label(QStringLiteral("Bezpecnostni kontrola PDF: skryte prompty, vrstvy, anotace, "
                                                "embedded soubory, malware\u2026"),
                                 left_group, "HeaderSub"),
                    1, 1, Qt::AlignLeft);
    header_row->addWidget(left_group, 0, Qt::AlignVCenter);
    // The left group's and the status group's facing margins, 16 each, summed as the packing model
    // gives.
    header_row->addSpacing(16 + 16);
    // The stretch pushes the status group to the right edge.
    header_row->addStretch(1);

    QFrame* right_group = styled_frame(header, "Header");
    auto* right_box = new QHBoxLayout(right_group);
    right_box->setContentsMargins(0, 0, 0, 0);
    status_label = styled_label(QStringLiteral("Stav: Pripraveno"), right_group, "Status");
    status_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right_box->addWidget(status_label);
    header_row->addWidget(right_group, 0, Qt::AlignVCenter);

    // Main area under the header; it alone takes the window's extra space.
    auto* main_margins = new QVBoxLayout();
    main_margins->setContentsMargins(12, 8, 12, 12);
    // Stretch factor 1: only the main area grows with the window, while the header keeps its
    // natural height.
    root->addLayout(main_margins, 1);
    QFrame* main_area = styled_frame(central, "Main");
    main_margins->addWidget(main_area);
    auto* column = new QVBoxLayout(main_area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QFrame* top_row = styled_frame(main_area, "Main");
    top_row->setObjectName(QStringLiteral("top_row"));
    auto* row = new QHBoxLayout(top_row);
    // Vertical margins only; the horizontal gaps come from the spacings below.
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    btn_select = styled_button(QStringLiteral("Vybrat PDF\u2026"), top_row, "Accent");
    selected_label = styled_label(QStringLiteral("Zadny soubor nevybran"), top_row, "Main");
    selected_label->setMinimumWidth(1);  // a long name is cut, never widens the window
    btn_run = styled_button(QStringLiteral("Zahajit kontrolu"), top_row, "Ghost");
    btn_clear = styled_button(QStringLiteral("Vycistit vystup"), top_row, "Ghost");
    row->addWidget(btn_select);
    row->addSpacing(8);
    row->addWidget(selected_label);
    // The facing margins of the file label and the run button, 8 each.
    row->addSpacing(8 + 8);
    row->addWidget(btn_run);
    row->addSpacing(8);
    // The stretch keeps the clear button at the right edge; the pictures button is later inserted
    // after it, so it also sits on the right.
    row->addStretch(1);
    row->addWidget(btn_clear);
    column->addWidget(top_row);
    // The three buttons call the window commands on the window thread.
    connect(btn_select, &QPushButton::clicked, this, &LumivexApp::select_file);
    connect(btn_run, &QPushButton::clicked, this, &LumivexApp::start_analysis);
    connect(btn_clear, &QPushButton::clicked, this, &LumivexApp::clear_output);

    column->addSpacing(8);
    auto* separator = new QFrame(main_area);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    apply_dark_chrome(separator);
    column->addWidget(separator);
    column->addSpacing(6);

    path_label = styled_label(QStringLiteral("Vybrany soubor: \u2014"), main_area, "Muted");
    // Like selected_label: a long path is cut rather than widening the window.
    path_label->setMinimumWidth(1);
    column->addWidget(path_label, 0, Qt::AlignLeft);
    column->addSpacing(4);

    QFrame* console_frame = styled_frame(main_area, "Panel");
    console_frame->setObjectName(QStringLiteral("console_frame"));
    auto* console_box = new QVBoxLayout(console_frame);
    console_box->setContentsMargins(4, 4, 4, 4);
    output = new ConsoleView(console_frame);
    output->setObjectName(QStringLiteral("output"));
    configure_console(output);
    console_box->addWidget(output);
    // Stretch factor 1 gives the console all of the main area's extra height.
    column->addWidget(console_frame, 1);

    // "Zobrazit nálezy" sits in the button row before "Vycistit vystup",
    // hidden until a check leaves page pictures.
    pictures = new FindingPicturesPanel(this, output);
    // Traced on the row: stretch at 6 and clear at 7. The button goes in at 7 and pushes clear to
    // 8. The spacing is then inserted at clear's new index 8, giving stretch, pictures button, 8
    // px, clear.
    row->insertWidget(row->indexOf(btn_clear), pictures->button());
    row->insertSpacing(row->indexOf(btn_clear), 8);

    column->addSpacing(4);
    QFrame* footer = styled_frame(main_area, "Main");
    footer->setObjectName(QStringLiteral("footer"));
    auto* footer_box = new QVBoxLayout(footer);
    footer_box->setContentsMargins(0, 0, 0, 0);
    footer_box->setSpacing(0);
    footer_box->addWidget(styled_label(QStringLiteral("Korvanta \u00a9 2026 \u2013 Lumivex"), footer, "Muted"), 0,
                          Qt::AlignLeft);
    // The link goes through services_.open_url, so tests can replace the browser.
    auto* web_link = new ClickableLabel(QStringLiteral("www.korvanta.example"), footer);
    web_link->setObjectName(QStringLiteral("web_link"));
    set_label_style(web_link, "Link");
    web_link->setTextFormat(Qt::PlainText);
    web_link->setCursor(Qt::PointingHandCursor);
    connect(web_link, &ClickableLabel::pressed, this,
            [this] { services_.open_url(QUrl(QString::fromLatin1(MAKER_WEB_URL))); });
    footer_box->addWidget(web_link, 0, Qt::AlignLeft);
    column->addWidget(footer);

    column->addSpacing(6);
    auto* banner_frame = new QFrame(main_area);
    banner_frame->setObjectName(QStringLiteral("banner_frame"));
    banner_frame->setFixedHeight(BANNER_STRIP_HEIGHT);
    auto* banner_row = new QHBoxLayout(banner_frame);
    // The same 12 px sides as the main area, so the banner lines up with the content above it.
    banner_row->setContentsMargins(12, 4, 12, 4);
    auto* banner = new ClickableLabel(banner_frame);
    banner->setObjectName(QStringLiteral("banner_label"));
    banner->setCursor(Qt::PointingHandCursor);
    // _on_banner_click opens the link only when it is an http or https URL.
    connect(banner, &ClickableLabel::pressed, this, &LumivexApp::_on_banner_click);
    // Kept so that apply_banner, posted later from the banner thread, can put the picture on this
    // label.
    banner_label = banner;
    banner_row->addWidget(banner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch keeps a narrow banner at the left edge.
    banner_row->addStretch(1);
    column->addWidget(banner_frame);

    // Must come after the console exists, since _append_line writes into output.
    _append_line(QStringLiteral("Lumivex \u2013 pripraven.\n"
                                "Vyber PDF soubor a klikni na \u201eZahajit kontrolu\u201c.\n\n"));
    // Started last: the thread's result is applied to banner_label, which exists only from here
    // on.
    _start_banner_thread();
}

}  // namespace lumivex::gui
