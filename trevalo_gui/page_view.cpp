/*
 * Turns the page pictures a check leaves behind into a viewer and into clickable console lines.
 * FindingPicturesPanel::begin_check discards the previous check's state, raises the generation and
 * makes a temporary folder for the worker. check_finished then reads that folder's findings.json
 * with read_finding_pictures, tags the report's console lines with FindingLine marks and shows the
 * button. The button, or a click on a tagged line, opens a PageView. PageView loads each page with
 * load_page_picture and hands it to PageCanvas, which fits the picture to the widget and draws the
 * finding's outline scaled alike. discard runs on a new check, on the window's Close event and on
 * application quit, and removes the folder.
 */
#include "trevalo_gui/page_view.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "trevalo_gui/theme.h"

namespace lumivex::gui {

namespace {

// The highlight: the accent colour, drawn around the worker's own outline
// (which begins 1 px outside the text and is 3 px wide in picture pixels).
constexpr double HIGHLIGHT_OUTSET_PICTURE_PX = 6;
// Added after scaling to the widget, so the gap between the worker's outline and this one never
// shrinks to nothing on a small view.
constexpr double HIGHLIGHT_OUTSET_WIDGET_PX = 2;
// Qt strokes a rectangle's edge centred on its line, so highlight_outline adds half of this width
// to put the pen's inner edge at the outset.
constexpr int HIGHLIGHT_PEN = 3;

// Marks a console line as the head of a finding with a picture.
class FindingLine : public QTextBlockUserData {
public:
    // generation is the panel's count at tagging time and number is the finding's key. Tags stay
    // on console blocks after later checks, so _open_clicked_line compares generation to ignore
    // stale ones.
    FindingLine(int generation, int number) : generation(generation), number(number) {}
    const int generation;
    const int number;
};

// Takes only an array of exactly four numbers, read as two corners [x0, y0, x1, y1]; for example
// [10, 20, 110, 70] gives a 100 x 50 rectangle at (10, 20). Any other shape gives nothing.
std::optional<QRectF> rect_of(const QJsonValue& value) {
    const QJsonArray array = value.toArray();
    if (array.size() != 4) return std::nullopt;
    for (const QJsonValue& v : array)
        if (!v.isDouble()) return std::nullopt;
    const double x0 = array[0].toDouble(), y0 = array[1].toDouble(), x1 = array[2].toDouble(), y1 = array[3].toDouble();
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Only a whole positive number is a valid key: "7" gives 7, while "0", "-3", "7a" and "" give
// nothing.
std::optional<int> number_of(const QString& key) {
    bool ok = false;
    const int n = key.toInt(&ok);
    if (!ok || n <= 0) return std::nullopt;
    return n;
}

// The first line of a head (heads are single lines; this only guards the
// comparison with console lines).
QString first_line(const QString& text) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

// Plain text format, so names and finding text containing < or & show literally and are not parsed
// as rich text.
QLabel* styled_label(const QString& text, QWidget* parent, const char* style) {
    auto* label = new QLabel(text, parent);
    set_label_style(label, style);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// ---- Index and pictures ----------------------------------------------------

std::optional<FindingPictures> read_finding_pictures(const QString& dir) {
    // Returns nothing when the index is missing, too large, malformed, not an object, or names no
    // usable page. The size is checked twice: file.size() rejects a large file before reading, and
    // reading at most one byte over the limit catches a file whose reported size was lower.
    const QDir folder(dir);
    QFile file(folder.filePath(QStringLiteral("findings.json")));
    if (!file.open(QIODevice::ReadOnly) || file.size() > FINDINGS_INDEX_MAX_BYTES) return std::nullopt;
    const QByteArray bytes = file.read(FINDINGS_INDEX_MAX_BYTES + 1);
    if (bytes.size() > FINDINGS_INDEX_MAX_BYTES) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject root = doc.object();

    FindingPictures pictures;
    // Page keys are page numbers; a missing "pages" member reads as an empty object and so ends in
    // nothing below.
    const QJsonObject pages = root.value(QStringLiteral("pages")).toObject();
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        const auto page = number_of(it.key());
        const QString name = it.value().toObject().value(QStringLiteral("file")).toString();
        // Only a plain file name inside the folder is taken.
        if (!page || name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) continue;
        // The worker's own picture width, 0 when absent; show_page rescales places only when this
        // is positive.
        const int width = it.value().toObject().value(QStringLiteral("width")).toInt();
        // Keys such as "7" and "07" both give page 7; the one iterated later replaces the earlier
        // one.
        pictures.pages[*page] = FindingPictures::Page{*page, folder.filePath(name), width};
    }
    // Without any page picture there is nothing to show, so the button stays hidden even when
    // findings are listed.
    if (pictures.pages.empty()) return std::nullopt;

    const QJsonObject findings = root.value(QStringLiteral("findings")).toObject();
    for (auto it = findings.begin(); it != findings.end(); ++it) {
        const auto number = number_of(it.key());
        const QJsonObject entry = it.value().toObject();
        const auto rect = rect_of(entry.value(QStringLiteral("rect")));
        // A finding's page is not checked here; one whose page has no picture is kept, but
        // _link_console_lines leaves its lines unlinked.
        if (!number || !rect) continue;
        FindingPictures::Finding finding;
        finding.number = *number;
        finding.page = entry.value(QStringLiteral("page")).toInt();
        finding.kind = entry.value(QStringLiteral("kind")).toString();
        finding.notice = entry.value(QStringLiteral("class")).toString() == QLatin1String("notice");
        finding.rect = *rect;
        // Optional: without a place a finding gets neither a highlight nor a console link.
        finding.place = rect_of(entry.value(QStringLiteral("place")));
        // Compared with console lines by exact text in _link_console_lines.
        finding.head = entry.value(QStringLiteral("head")).toString();
        finding.text = entry.value(QStringLiteral("text")).toString();
        pictures.findings[*number] = std::move(finding);
    }
    return pictures;
}

// Reads only the header first to learn the size; an unreadable or empty picture gives a null
// image, which the canvas shows as the "cannot load" text. A side over PICTURE_MAX_SIDE makes the
// reader decode it smaller with the same aspect; for example, twice the limit is read at half
// size. Such a picture is why show_page rescales the highlight.
QImage load_page_picture(const QString& path) {
    QImageReader reader(path);
    reader.setAllocationLimit(PICTURE_ALLOCATION_LIMIT_MB);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    if (size.width() > PICTURE_MAX_SIDE || size.height() > PICTURE_MAX_SIDE)
        reader.setScaledSize(size.scaled(PICTURE_MAX_SIDE, PICTURE_MAX_SIDE, Qt::KeepAspectRatio));
    return reader.read();
}

// ---- Canvas ----------------------------------------------------------------

PageCanvas::PageCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page_canvas"));
    setAccessibleName(QStringLiteral("Obrázek strany s vyznačenými nálezy"));
    // Keeps the picture from shrinking to nothing when the dialog is made small.
    setMinimumSize(200, 200);
}

void PageCanvas::set_picture(const QImage& picture, std::optional<QRectF> highlight) {
    picture_ = picture;
    highlight_ = highlight;
    update();
}

// PageView's size starts from its layout's hint, which includes this, bounded by the screen.
QSize PageCanvas::sizeHint() const { return {720, 860}; }

// Fits the picture into the widget without distortion and centres it. For example, 1000 x 2000 in
// a 600 x 600 widget fits to 300 x 600 at (150, 0). A null picture gives an empty rectangle.
QRectF PageCanvas::picture_target() const {
    if (picture_.isNull()) return {};
    const QSizeF fitted = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRectF PageCanvas::highlight_outline() const {
    if (!highlight_ || picture_.isNull()) return {};
    const QRectF target = picture_target();
    const double s = target.width() / picture_.width();
    const QRectF place = highlight_->adjusted(-HIGHLIGHT_OUTSET_PICTURE_PX, -HIGHLIGHT_OUTSET_PICTURE_PX,
                                              HIGHLIGHT_OUTSET_PICTURE_PX, HIGHLIGHT_OUTSET_PICTURE_PX);
    const QRectF mapped(target.x() + place.x() * s, target.y() + place.y() * s, place.width() * s,
                        place.height() * s);
    const double out = HIGHLIGHT_OUTSET_WIDGET_PX + HIGHLIGHT_PEN / 2.0;
    return mapped.adjusted(-out, -out, out, out);
}

void PageCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QLatin1String(COLOR_MONO_BG)));
    if (picture_.isNull()) {
        painter.setPen(QColor(QLatin1String(COLOR_TEXT_MUTED)));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Obrázek strany nelze načíst."));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture_target(), picture_);
    const QRectF outline = highlight_outline();
    // An empty rectangle means no highlight, so only the picture is drawn.
    if (outline.isEmpty()) return;
    QPen pen{QColor(QLatin1String(COLOR_ACCENT))};
    pen.setWidth(HIGHLIGHT_PEN);
    // Miter joins give square corners rather than bevelled ones.
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline);
}

// ---- View ------------------------------------------------------------------

PageView::PageView(FindingPictures pictures, QWidget* parent) : QDialog(parent), pictures_(std::move(pictures)) {
    setObjectName(QStringLiteral("PageView"));
    setWindowTitle(QStringLiteral("Nalezy na strankach"));
    // The object-name selector keeps the background off the child widgets.
    setStyleSheet(QStringLiteral("QDialog#PageView { background-color: %1; }").arg(QLatin1String(COLOR_BG_MAIN)));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(6);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    btn_previous_ = new QPushButton(QStringLiteral("\u2190 Předchozí"), this);
    btn_next_ = new QPushButton(QStringLiteral("Další \u2192"), this);
    for (QPushButton* button : {btn_previous_, btn_next_}) {
        set_button_style(button, "Ghost");
        button->setFocusPolicy(Qt::NoFocus);  // the arrows stay with the view
        // Buttons in a dialog are otherwise auto-default, and Enter would press one.
        button->setAutoDefault(false);
    }
    btn_previous_->setAccessibleName(QStringLiteral("Předchozí strana"));
    btn_next_->setAccessibleName(QStringLiteral("Další strana"));
    title_label_ = styled_label(QString(), this, "Main");
    title_label_->setObjectName(QStringLiteral("page_title_label"));
    top->addWidget(btn_previous_);
    // The stretch factor lets the centred title take the free width and pushes the arrows to the
    // edges.
    top->addWidget(title_label_, 1, Qt::AlignCenter);
    top->addWidget(btn_next_);
    column->addLayout(top);

    finding_label_ = styled_label(QString(), this, "Muted");
    finding_label_->setObjectName(QStringLiteral("finding_label"));
    // A long finding line is cut rather than widening the dialog.
    finding_label_->setMinimumWidth(1);
    column->addWidget(finding_label_);

    canvas_ = new PageCanvas(this);
    column->addWidget(canvas_, 1);

    column->addWidget(styled_label(QStringLiteral("\u2190 \u2192 strany, Esc zavře"), this, "Muted"), 0,
                      Qt::AlignRight);

    connect(btn_previous_, &QPushButton::clicked, this, &PageView::previous_page);
    connect(btn_next_, &QPushButton::clicked, this, &PageView::next_page);
    // The dialog itself takes keyboard focus, so the arrow keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    // As tall as the screen allows, the picture's shape decides the rest.
    const QScreen* screen = parent != nullptr ? parent->screen() : QApplication::primaryScreen();
    // 90% of the available screen area, or 800 x 900 when no screen is known. For example, 1920 x
    // 1040 gives 1728 x 936 as the bound for the size hint.
    const QSize room = screen != nullptr ? screen->availableGeometry().size() * 0.9 : QSize(800, 900);
    resize(sizeHint().boundedTo(room));
}

// An unknown page, or none, falls back to the first page. A finding is highlighted only when it
// exists, lies on that page and has a place; otherwise the label lists the numbers of all findings
// on the page. The index is 1-based: with pages {2, 5, 9}, page 5 reads "Strana 5 (2 z 3)" and
// both arrows are enabled.
void PageView::show_page(std::optional<int> page, std::optional<int> finding) {
    if (pictures_.pages.empty()) return;
    auto it = page ? pictures_.pages.find(*page) : pictures_.pages.end();
    if (it == pictures_.pages.end()) it = pictures_.pages.begin();
    page_ = it->first;
    finding_.reset();
    std::optional<QRectF> highlight;
    if (finding) {
        const auto f = pictures_.findings.find(*finding);
        if (f != pictures_.findings.end() && f->second.page == page_ && f->second.place) {
            finding_ = *finding;
            highlight = f->second.place;
        }
    }
    const int index = static_cast<int>(std::distance(pictures_.pages.begin(), it)) + 1;
    title_label_->setText(QStringLiteral("Strana %1  (%2 z %3)").arg(page_).arg(index).arg(pictures_.pages.size()));
    if (finding_) {
        const auto& f = pictures_.findings.at(*finding_);
        QString line = QStringLiteral("%1: %2").arg(f.number).arg(f.head.trimmed());
        // The text on one line: its own line breaks would stretch the label.
        if (!f.text.isEmpty()) line += QStringLiteral(" \u201e") + f.text.simplified() + QStringLiteral("\u201c");
        finding_label_->setText(line);
    } else {
        QStringList numbers;
        for (const auto& [number, f] : pictures_.findings)
            if (f.page == page_) numbers << QString::number(number);
        finding_label_->setText(QStringLiteral("Nalezy na strane: ") + numbers.join(QStringLiteral(", ")));
    }
    // Disabled at either end of the page list.
    btn_previous_->setEnabled(it != pictures_.pages.begin());
    btn_next_->setEnabled(std::next(it) != pictures_.pages.end());
    const QImage picture = load_page_picture(it->second.file);
    // Places are in the worker's pixels; a picture read smaller (capped)
    // takes them scaled alike.
    if (highlight && !picture.isNull() && it->second.width > 0 && picture.width() != it->second.width) {
        // For example, a worker width of 2400 read at 1200 gives f = 0.5, so a place (400, 600,
        // 200, 40) becomes (200, 300, 100, 20).
        const double f = static_cast<double>(picture.width()) / it->second.width;
        highlight = QRectF(highlight->x() * f, highlight->y() * f, highlight->width() * f, highlight->height() * f);
    }
    canvas_->set_picture(picture, highlight);
}

void PageView::next_page() {
    // upper_bound gives the first page after the current one; on the last page nothing happens. No
    // finding is passed, so the highlight is cleared.
    auto it = pictures_.pages.upper_bound(page_);
    if (it != pictures_.pages.end()) show_page(it->first);
}

void PageView::previous_page() {
    // lower_bound finds the current page, and the page before it is shown; on the first page
    // nothing happens.
    auto it = pictures_.pages.lower_bound(page_);
    if (it != pictures_.pages.begin()) show_page(std::prev(it)->first);
}

void PageView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        previous_page();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        next_page();
        return;
    default:
        // Other keys, Escape among them, get the dialog's default handling.
        QDialog::keyPressEvent(event);  // Escape closes
    }
}

// ---- Panel -----------------------------------------------------------------

FindingPicturesPanel::FindingPicturesPanel(QWidget* window, QPlainTextEdit* console)
    : QObject(window), window_(window), console_(console) {
    button_ = new QPushButton(QStringLiteral("Zobrazit n\u00e1lezy"), window);
    button_->setObjectName(QStringLiteral("btn_pictures"));
    button_->setAccessibleName(QStringLiteral("Zobrazit n\u00e1lezy na obr\u00e1zc\u00edch stran"));
    set_button_style(button_, "Ghost");
    button_->setVisible(false);
    connect(button_, &QPushButton::clicked, this, [this] { open_view(); });
    console_viewport_ = console_->viewport();
    console_viewport_->installEventFilter(this);
    window_->installEventFilter(this);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FindingPicturesPanel::discard);
}

// Destroying folder_ removes the temporary folder if discard has not already done so.
FindingPicturesPanel::~FindingPicturesPanel() = default;

// Raising the generation makes every earlier FindingLine tag stale. The folder gets a random
// suffix under the system temp folder, and its native path is handed to the worker. It returns
// nothing when the folder cannot be made, and then check_finished does nothing.
std::optional<std::string> FindingPicturesPanel::begin_check() {
    discard();
    ++generation_;
    auto folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("lumivex-pictures-XXXXXX")));
    if (!folder->isValid()) return std::nullopt;
    folder_ = std::move(folder);
    return QDir::toNativeSeparators(folder_->path()).toStdString();
}

// first_block is the console block number where this check's report begins. With no folder, or no
// usable index, the button stays hidden.
void FindingPicturesPanel::check_finished(int first_block) {
    if (!folder_) return;
    pictures_ = read_finding_pictures(folder_->path());
    if (!pictures_) return;
    _link_console_lines(first_block);
    button_->setVisible(true);
}

// The view is closed, then deleted later rather than at once, since discard can run while Qt is
// still delivering events to it. The folder is removed last, after the view that reads its files
// is closed.
void FindingPicturesPanel::discard() {
    if (view_ != nullptr) {
        view_->close();
        view_->deleteLater();
        view_ = nullptr;
    }
    pictures_.reset();
    button_->setVisible(false);
    folder_.reset();  // removes the folder and everything in it
}

// A view is made once per index and reused, so each later click only moves it to another page;
// raise and activate bring an open view forward.
void FindingPicturesPanel::open_view(std::optional<int> page, std::optional<int> finding) {
    if (!pictures_) return;
    if (view_ == nullptr) view_ = new PageView(*pictures_, window_);
    view_->show_page(page, finding);
    view_->show();
    view_->raise();
    view_->activateWindow();
}

// Empty when no check has a folder.
QString FindingPicturesPanel::folder() const { return folder_ ? folder_->path() : QString(); }

void FindingPicturesPanel::_link_console_lines(int first_block) {
    // Findings appear in the report in their numbers' order, so each head
    // is looked for after the previous one's line.
    QTextBlock from = console_->document()->findBlockByNumber(std::max(first_block, 0));
    for (const auto& [number, finding] : pictures_->findings) {
        // Findings whose page has no picture, or that have no place, get no link, since they could
        // show no highlight.
        if (!pictures_->pages.contains(finding.page) || !finding.place) continue;
        const QString head = first_line(finding.head);
        for (QTextBlock block = from; block.isValid(); block = block.next()) {
            // A line must equal the head exactly; a head that is never found leaves from
            // unchanged, so the next finding is searched from the same line.
            if (block.text() != head) continue;
            // The document takes ownership of the user data, and setting new data replaces any
            // older tag on that block.
            block.setUserData(new FindingLine(generation_, number));
            // Its indented detail lines ("    Text: '…'") lead to it as well.
            from = block.next();
            while (from.isValid() && from.text().startsWith(QLatin1String("    "))) {
                from.setUserData(new FindingLine(generation_, number));
                from = from.next();
            }
            break;
        }
    }
}

// Maps the click to the console block under it. A block without a tag, with a stale generation, or
// with an unknown number is ignored and returns false.
bool FindingPicturesPanel::_open_clicked_line(const QPoint& viewport_pos) {
    if (!pictures_) return false;
    const QTextBlock block = console_->cursorForPosition(viewport_pos).block();
    const auto* line = dynamic_cast<const FindingLine*>(block.userData());
    if (line == nullptr || line->generation != generation_) return false;
    const auto it = pictures_->findings.find(line->number);
    if (it == pictures_->findings.end()) return false;
    open_view(it->second.page, it->second.number);
    return true;
}

// Always returns false, so the console still handles every press and release for its cursor and
// selection. A left-button release closer to the press than the drag distance counts as a click on
// a line. The window's Close event discards the pictures.
bool FindingPicturesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == console_viewport_) {
        if (event->type() == QEvent::MouseButtonPress) {
            press_pos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint pos = mouse->position().toPoint();
            // A click, not the end of a selection.
            if (mouse->button() == Qt::LeftButton &&
                (pos - press_pos_).manhattanLength() < QApplication::startDragDistance())
                _open_clicked_line(pos);
        }
    } else if (watched == window_ && event->type() == QEvent::Close) {
        discard();
    }
    return false;
}

}  // namespace lumivex::gui
