#pragma once
// The main window widget built from a dialog template: one Qt widget per template control,
// placed and sized by dialog units, with the template's colours and fonts.
#include <QWidget>
#include <functional>
#include <map>

#include "ui/dialog_template.h"
#include "ui/qt/dialog_units.h"

class QTreeWidget;

namespace zv::ui::qt {

// Property of an edit whose text is a path in the file system's encoding (template kPathText).
inline constexpr const char* kPathProperty = "zvPath";

class MainWindow : public QWidget {
  public:
    struct Callbacks {
        std::function<bool()> closeRequested;         // true: the window may close
        std::function<void(uint32_t)> systemCommand;  // minimise or maximise happened
        std::function<void(ControlId)> buttonClicked;
    };

    MainWindow(const DialogTemplate& dialog, Callbacks callbacks);

    // The control with `id`, or null.
    QWidget* control(ControlId id) const;
    QTreeWidget* listView(ControlId id) const;
    const DialogUnits& units() const { return units_; }
    // Closes without asking again (the session is ending and consent was given).
    void closeWithoutAsking();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QWidget* build(const ControlTemplate& c);

    Callbacks callbacks_;
    DialogUnits units_;
    std::map<ControlId, QWidget*> controls_;  // owned by Qt's parent chain
    bool consented_ = false;
};

}  // namespace zv::ui::qt
