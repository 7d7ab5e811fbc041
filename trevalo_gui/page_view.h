#pragma once
// Page pictures in the window. The worker renders them into a folder that
// the window hands it for each check (the window never opens the document);
// the window only reads the PNG files and their index, findings.json.
//
// FindingPicturesPanel owns that folder, the "Zobrazit nálezy" button, the
// link from each finding's console line to its number, and the PageView
// dialog that shows one page picture with one finding highlighted.

#include <QDialog>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTemporaryDir;

namespace lumivex::gui {

/// Largest index file and picture the window reads.
inline constexpr qint64 FINDINGS_INDEX_MAX_BYTES = 4 * 1024 * 1024;
inline constexpr int PICTURE_MAX_SIDE = 4096;
inline constexpr int PICTURE_ALLOCATION_LIMIT_MB = 64;

/// The index of one check's pictures.
struct FindingPictures {
    struct Page {
        int page = 0;
        QString file;   ///< absolute path of the PNG
        int width = 0;  ///< the picture's width as the worker wrote it
    };
    struct Finding {
        int number = 0;
        int page = 0;
        QString kind;
        bool notice = false;
        QRectF rect;                  ///< page points
        std::optional<QRectF> place;  ///< picture pixels; absent without a picture
        QString head;
        QString text;  ///< the document text (its beginning), may be empty
    };
    std::map<int, Page> pages;        ///< by page number
    std::map<int, Finding> findings;  ///< by number
};

/// Reads `dir`/findings.json. Absent when the file is missing, too large,
/// not the expected shape, or lists no page picture.
std::optional<FindingPictures> read_finding_pictures(const QString& dir);

/// Loads a page picture with Qt's image reader, capped in memory and read
/// no larger than PICTURE_MAX_SIDE on either side (keeping its shape). A null
/// image when it cannot be read.
QImage load_page_picture(const QString& path);

/// Paints a page picture scaled to fit, with one highlighted place.
class PageCanvas : public QWidget {
    Q_OBJECT

public:
    explicit PageCanvas(QWidget* parent = nullptr);
    void set_picture(const QImage& picture, std::optional<QRectF> highlight);

    const QImage& picture() const { return picture_; }
    /// Where the picture is drawn, in widget coordinates.
    QRectF picture_target() const;
    /// The highlight's outline (centre of its stroke) in widget coordinates,
    /// or an empty rectangle without a highlight.
    QRectF highlight_outline() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    std::optional<QRectF> highlight_;  ///< picture pixels
};

/// The view of one check's page pictures. Left/Up/Page Up and Right/Down/
/// Page Down move between pages; Escape closes it.
class PageView : public QDialog {
    Q_OBJECT

public:
    PageView(FindingPictures pictures, QWidget* parent);

    /// Shows the picture of `page` (the first page when absent or without a
    /// picture); `finding` is highlighted when it lies on that page.
    void show_page(std::optional<int> page, std::optional<int> finding = std::nullopt);
    void next_page();
    void previous_page();

    int current_page() const { return page_; }
    std::optional<int> current_finding() const { return finding_; }
    PageCanvas* canvas() const { return canvas_; }
    QLabel* title_label() const { return title_label_; }
    QLabel* finding_label() const { return finding_label_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FindingPictures pictures_;
    int page_ = 0;
    std::optional<int> finding_;
    QLabel* title_label_ = nullptr;
    QLabel* finding_label_ = nullptr;
    PageCanvas* canvas_ = nullptr;
    QPushButton* btn_previous_ = nullptr;
    QPushButton* btn_next_ = nullptr;
};

/// The window's part in page pictures (window thread only).
class FindingPicturesPanel : public QObject {
    Q_OBJECT

public:
    /// Watches `console` for clicks on finding lines and `window` for its
    /// closing; the button is made here, hidden, for the window to place.
    FindingPicturesPanel(QWidget* window, QPlainTextEdit* console);
    ~FindingPicturesPanel() override;

    QPushButton* button() const { return button_; }

    /// Removes the previous check's folder and view, and makes a fresh
    /// folder for the next check. Its path, or absent when no folder can be
    /// made (that check then runs without pictures).
    std::optional<std::string> begin_check();

    /// After a check's text was appended to the console from block
    /// `first_block` on: reads the pictures, links each finding's head line
    /// (and its indented detail lines) to its number, and shows the button
    /// when there is a picture.
    void check_finished(int first_block);

    /// Removes the folder, hides the button and closes the view.
    void discard();

    /// Opens the view at `page` with `finding` highlighted (the first page
    /// when absent). Does nothing without pictures.
    void open_view(std::optional<int> page = std::nullopt, std::optional<int> finding = std::nullopt);

    /// The current check's folder ("" when none).
    QString folder() const;
    const std::optional<FindingPictures>& pictures() const { return pictures_; }
    PageView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _link_console_lines(int first_block);
    bool _open_clicked_line(const QPoint& viewport_pos);

    QWidget* window_;
    QPlainTextEdit* console_;
    /// The console's viewport, kept apart: events still reach the filter
    /// while the console is being destroyed, when it can no longer be asked.
    QWidget* console_viewport_ = nullptr;
    QPushButton* button_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::optional<FindingPictures> pictures_;
    PageView* view_ = nullptr;
    int generation_ = 0;  ///< counts checks, so older console lines lead nowhere
    QPoint press_pos_;
};

}  // namespace lumivex::gui
