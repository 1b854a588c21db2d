#include "app/kivo_serial_monitor.h"
#include "serial/send_limits.h"

#include "app/button_text.h"
#include "app/constants.h"
#include "app/keyboard_focus.h"
#include "app/pictograph_fonts.h"
#include "app/state_button_width.h"
#include "app/window_placement.h"
#include "app/window_texts.h"
#include "capture/find_bar.h"
#include "capture/monitor_edit.h"
#include "capture/monitor_find.h"
#include "capture/monitor_line_selection.h"
#include "serial/command_recall.h"
#include "widgets/animated_title.h"
#include "widgets/combo3d.h"
#include "widgets/divider.h"
#include "widgets/lamp_strip.h"
#include "widgets/load_pixmap.h"
#include "widgets/slide_switch.h"
#include "widgets/status_led.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace kivo {

namespace {

// Up to 921,600 the classic rates; above it the rates of USB adapters (FTDI, CP210x,
// CH34x) and of firmware that logs fast.
const QStringList BAUD_RATES{"300",    "600",    "1200",    "2400",    "4800",    "9600",
                             "19200",  "38400",  "57600",   "74880",   "115200",  "230400",
                             "460800", "921600", "1000000", "1500000", "2000000", "3000000"};
const QStringList LINE_ENDINGS{"None", "NL (\\n)", "CR (\\r)", "CR+NL (\\r\\n)"};

QPushButton* make_button(const QString& text, const QString& object_name, int fixed_height = 0) {
    auto* button = new QPushButton;
    set_button_text(button, text);
    button->setObjectName(object_name);
    if (fixed_height > 0)
        button->setFixedHeight(fixed_height);
    return button;
}

// The buttons hold their sizes whatever they show and whatever fonts are installed: the
// ones whose text follows a state keep the width of their widest text, so that nothing
// beside them moves when it changes, and none grows taller for its pictograph. Measured
// with the window's sheet in force.
void hold_button_sizes(KivoSerialMonitor& window) {
    keep_widest_width(window.conn_btn, {{QStringLiteral("Connect"), QStringLiteral("conn_off")},
                                        {QStringLiteral("Disconnect"), QStringLiteral("conn_on")}});
    keep_widest_width(window.stop_btn,
                      {{STOP_TEXT, QStringLiteral("stop_off")}, {RESUME_TEXT, QStringLiteral("stop_on")}});
    QList<ButtonLook> rec_looks{{REC_OFF_TEXT, QStringLiteral("rec_off")},
                                {REC_ON_TEXT, QStringLiteral("rec_on")}};
    // Every digit in every place of the running clock, for faces whose digits differ in width.
    for (int digit = 0; digit <= 9; ++digit)
        rec_looks.append({rec_running_text(11 * digit, 11 * digit), QStringLiteral("rec_on")});
    keep_widest_width(window.rec_btn, rec_looks);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        hold_height_without_pictograph(button);
}

// A check box, off, named for assistive tools by its text.
QCheckBox* make_check_box(const QString& text) {
    auto* box = new QCheckBox(text);
    box->setAccessibleName(text);
    return box;
}

} // namespace

KivoSerialMonitor::KivoSerialMonitor(MonitorSeams seams) : QWidget(nullptr), _seams(std::move(seams)) {
    setWindowTitle(APP_TITLE + QString::fromUtf8(" \u2014 Velmora v") + APP_VERSION);
    const QPixmap icon = load_pixmap(app_dirs().icon_url, 24);
    if (!icon.isNull())
        setWindowIcon(icon);
    place_first_window(this, FIRST_WINDOW_SIZE);

    _build();
    _style();
    hold_button_sizes(*this);
    _bind();
    set_up_keyboard_focus(*this);

    read_timer = new QTimer(this);
    connect(read_timer, &QTimer::timeout, this, &KivoSerialMonitor::_read_serial);
    port_timer = new QTimer(this);
    connect(port_timer, &QTimer::timeout, this, &KivoSerialMonitor::_poll_ports);
    port_timer->start(1500);
    hex_flush_timer = new QTimer(this);
    connect(hex_flush_timer, &QTimer::timeout, this, &KivoSerialMonitor::_flush_hex_buffer);
    hex_flush_timer->start(150);
}

KivoSerialMonitor::~KivoSerialMonitor() = default;

QLabel* KivoSerialMonitor::_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(
        QStringLiteral("color:%1; font-size:13px; font-weight:700;").arg(palette_colour("txt_sub")));
    return label;
}

void KivoSerialMonitor::_build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(30, 25, 30, 25);
    root->setSpacing(0);

    title = new AnimatedTitle(APP_TITLE, 32);
    root->addWidget(title);
    root->addWidget(new Divider);
    root->addSpacing(15);

    auto* port_row = new QHBoxLayout;
    port_row->setSpacing(15);
    QLabel* com_label = _label(QStringLiteral("COM Port"));
    port_row->addWidget(com_label);
    com_cb = new Combo3D(_list_ports_safe());
    com_cb->setMinimumWidth(180);
    port_row->addWidget(com_cb);
    port_row->addSpacing(20);
    port_row->addWidget(_label(QStringLiteral("Connection")));
    led = new StatusLED(LAMP_CLOSED, 14);
    port_row->addWidget(led);
    conn_btn = make_button(QStringLiteral("Connect"), QStringLiteral("conn_off"), 38);
    port_row->addWidget(conn_btn);
    port_row->addSpacing(20);
    QLabel* baud_label = _label(QStringLiteral("Baud Rate"));
    port_row->addWidget(baud_label);
    baud_cb = new Combo3D(BAUD_RATES, QStringLiteral("115200"));
    baud_cb->setMinimumWidth(150);
    port_row->addWidget(baud_cb);
    port_row->addSpacing(20);
    dtr_chk = make_check_box(QStringLiteral("DTR"));
    port_row->addWidget(dtr_chk);
    rts_chk = make_check_box(QStringLiteral("RTS"));
    port_row->addWidget(rts_chk);
    port_row->addSpacing(20);
    reconnect_chk = make_check_box(QStringLiteral("Auto-Reconnect"));
    port_row->addWidget(reconnect_chk);
    port_row->addStretch();
    root->addLayout(port_row);

    root->addSpacing(15);
    root->addWidget(new Divider);
    root->addSpacing(15);

    auto* mode_row = new QHBoxLayout;
    mode_row->setSpacing(15);
    mode_row->addWidget(_label(QStringLiteral("Mode")));
    mode_switch = new SlideSwitch([this](bool hex_on) { _on_mode_changed(hex_on); });
    mode_row->addWidget(mode_switch);
    mode_row->addSpacing(20);
    line_label = _label(QStringLiteral("Line Ending"));
    mode_row->addWidget(line_label);
    line_cb = new Combo3D(LINE_ENDINGS, QStringLiteral("None"));
    line_cb->setMinimumWidth(170);
    mode_row->addWidget(line_cb);
    bits_label = _label(QStringLiteral("Data Bits"));
    mode_row->addWidget(bits_label);
    bits_cb = new Combo3D({"5", "6", "7", "8"}, QStringLiteral("8"));
    bits_cb->setMinimumWidth(75);
    mode_row->addWidget(bits_cb);
    parity_label = _label(QStringLiteral("Parity"));
    mode_row->addWidget(parity_label);
    parity_cb = new Combo3D({"None", "Even", "Odd"}, QStringLiteral("None"));
    parity_cb->setMinimumWidth(95);
    mode_row->addWidget(parity_cb);
    stop_label = _label(QStringLiteral("Stop Bits"));
    mode_row->addWidget(stop_label);
    stop_cb = new Combo3D({"1", "1.5", "2"}, QStringLiteral("1"));
    stop_cb->setMinimumWidth(75);
    mode_row->addWidget(stop_cb);
    intv_label = _label(QStringLiteral("Interval"));
    mode_row->addWidget(intv_label);
    intv = new QSpinBox;
    intv->setRange(1, 60);
    intv->setValue(1);
    intv->setSuffix(QStringLiteral(" s"));
    intv->setMinimumWidth(95);
    mode_row->addWidget(intv);
    mode_row->addStretch();
    input_lamps = new LampStrip(
        {QStringLiteral("CTS"), QStringLiteral("DSR"), QStringLiteral("DCD"), QStringLiteral("RI")});
    input_lamps->setAccessibleName(QStringLiteral("Input lines"));
    mode_row->addWidget(input_lamps);
    root->addLayout(mode_row);
    hex_widgets = {bits_label, bits_cb, parity_label, parity_cb, stop_label, stop_cb, intv_label, intv};

    root->addSpacing(15);
    root->addWidget(new Divider);
    root->addSpacing(15);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    auto_chk = new QCheckBox(QStringLiteral("Auto-Scroll"));
    auto_chk->setChecked(true);
    toolbar->addWidget(auto_chk);
    stamp_chk = new QCheckBox(QStringLiteral("Time Stamps"));
    toolbar->addWidget(stamp_chk);
    stop_btn = make_button(STOP_TEXT, QStringLiteral("stop_off"), 32);
    toolbar->addWidget(stop_btn);
    auto* clear_btn = make_button(QString::fromUtf8("\U0001F5D1\uFE0F Clear"), QStringLiteral("ghost"));
    toolbar->addWidget(clear_btn);
    auto* save_txt = make_button(QString::fromUtf8("\U0001F4BE TXT"), QStringLiteral("save"));
    toolbar->addWidget(save_txt);
    auto* save_csv = make_button(QString::fromUtf8("\U0001F4CA CSV"), QStringLiteral("save"));
    toolbar->addWidget(save_csv);
    auto* save_json = make_button(QString::fromUtf8("\U0001F4C4 JSON"), QStringLiteral("save"));
    toolbar->addWidget(save_json);
    auto* save_html = make_button(QString::fromUtf8("\U0001F310 HTML"), QStringLiteral("save"));
    toolbar->addWidget(save_html);
    auto* copy_btn = make_button(QString::fromUtf8("\U0001F4CB Copy"), QStringLiteral("ghost"));
    toolbar->addWidget(copy_btn);
    rec_btn = make_button(REC_OFF_TEXT, QStringLiteral("rec_off"), 32);
    toolbar->addWidget(rec_btn);
    toolbar->addStretch();
    root->addLayout(toolbar);

    root->addSpacing(10);
    monitor = new MonitorEdit;
    monitor->setPlaceholderText(MONITOR_PLACEHOLDER);
    monitor->setLineWrapMode(QTextEdit::NoWrap);
    monitor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(monitor, &QTextEdit::customContextMenuRequested, this, &KivoSerialMonitor::_show_context_menu);
    new MonitorLineSelection(monitor);
    root->addWidget(monitor, 1);
    // Hidden, it takes no room: the layout is as before until Ctrl+F.
    find_bar = new FindBar;
    find_bar->hide();
    root->addWidget(find_bar);
    _find = new MonitorFind(monitor, find_bar);
    root->addSpacing(10);

    auto* cmd_row = new QHBoxLayout;
    cmd_row->setSpacing(10);
    cmd_in = new QLineEdit;
    cmd_in->setPlaceholderText(ASCII_PLACEHOLDER);
    // Well beyond what one send takes, so that a long paste is refused whole
    // rather than cut where the input's default limit falls.
    cmd_in->setMaxLength(COMMAND_MAX_CHARS);
    new CommandRecall(cmd_in, _command_history, [this] { return mode_switch->is_hex(); });
    cmd_row->addWidget(cmd_in, 1);
    send_btn = make_button(QString::fromUtf8("\U0001F4E4 Send"), QStringLiteral("primary"));
    cmd_row->addWidget(send_btn);
    root->addLayout(cmd_row);

    // Each caption names its control for assistive tools; the monitor has no caption. The mode
    // switch's name holds its caption: screen readers speak a caption in place of the name, and
    // the name has to say which mode checking the switch turns on.
    com_label->setBuddy(com_cb);
    baud_label->setBuddy(baud_cb);
    line_label->setBuddy(line_cb);
    bits_label->setBuddy(bits_cb);
    parity_label->setBuddy(parity_cb);
    stop_label->setBuddy(stop_cb);
    intv_label->setBuddy(intv);
    monitor->setAccessibleName(MONITOR_NAME);

    _apply_port_closed_ui();
    _on_mode_changed(false);

    // The remaining connections, made once every control holds its initial value.
    connect(conn_btn, &QPushButton::clicked, this, &KivoSerialMonitor::_toggle_connect);
    connect(baud_cb, &QComboBox::currentTextChanged, this, &KivoSerialMonitor::_on_baud_changed);
    connect(send_btn, &QPushButton::clicked, this, &KivoSerialMonitor::_send_command);
    connect(cmd_in, &QLineEdit::returnPressed, this, &KivoSerialMonitor::_send_command);
    connect(clear_btn, &QPushButton::clicked, monitor, &QTextEdit::clear);
    connect(copy_btn, &QPushButton::clicked, this, &KivoSerialMonitor::_copy_monitor);
    connect(save_txt, &QPushButton::clicked, this, [this] { _save_log(QStringLiteral("txt")); });
    connect(save_csv, &QPushButton::clicked, this, [this] { _save_log(QStringLiteral("csv")); });
    connect(save_json, &QPushButton::clicked, this, [this] { _save_log(QStringLiteral("json")); });
    connect(save_html, &QPushButton::clicked, this, [this] { _save_log(QStringLiteral("html")); });
    connect(rec_btn, &QPushButton::clicked, this, &KivoSerialMonitor::_toggle_rec);
    connect(stop_btn, &QPushButton::clicked, this, &KivoSerialMonitor::_toggle_stop);
    connect(auto_chk, &QCheckBox::stateChanged, this, [this] { _auto_scroll = auto_chk->isChecked(); });
    connect(dtr_chk, &QCheckBox::toggled, this,
            [this](bool on) { _on_output_line_changed(OutputLine::Dtr, on); });
    connect(rts_chk, &QCheckBox::toggled, this,
            [this](bool on) { _on_output_line_changed(OutputLine::Rts, on); });
    connect(reconnect_chk, &QCheckBox::toggled, this, &KivoSerialMonitor::_on_auto_reconnect_changed);
    // Only the user's choice: the poll's refills are not one.
    connect(com_cb, &QComboBox::activated, this, &KivoSerialMonitor::_on_port_chosen);
    connect(_find, &MonitorFind::closed, this, &KivoSerialMonitor::_on_find_closed);
}

void KivoSerialMonitor::_on_mode_changed(bool hex_on) {
    // Leaving HEX mode completes the held line, so that it is never stranded.
    if (!hex_on)
        _complete_held_line();
    // The leaving controls are hidden before the coming ones are shown: a row
    // holding both for a moment would make the window grow for good.
    const QList<QWidget*> line_widgets{line_label, line_cb};
    for (QWidget* widget : hex_on ? line_widgets : hex_widgets)
        widget->setVisible(false);
    for (QWidget* widget : hex_on ? hex_widgets : line_widgets)
        widget->setVisible(true);
    cmd_in->setPlaceholderText(hex_on ? HEX_PLACEHOLDER : ASCII_PLACEHOLDER);
    _log_local(hex_on ? QStringLiteral("HEX mode enabled") : QStringLiteral("ASCII mode enabled"));
    // The text decoder keeps its place in the stream: a mode switched and back
    // with nothing received meanwhile neither splits a CR LF into two line
    // breaks nor loses a character cut between two reads. Bytes shown in HEX
    // take a cut character's start with them.
    _apply_receive_buffer();
    _apply_format_now();
}

void KivoSerialMonitor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(palette_colour("bg_top")));
    gradient.setColorAt(1, QColor(palette_colour("bg_bot")));
    painter.fillRect(rect(), gradient);
}

void KivoSerialMonitor::_msg(const QString& title, const QString& text, const QString& kind) {
    QMessageBox box(this);
    box.setWindowTitle(title);
    box.setText(text);
    if (kind == QLatin1String("warn"))
        box.setIcon(QMessageBox::Warning);
    else if (kind == QLatin1String("err"))
        box.setIcon(QMessageBox::Critical);
    else
        box.setIcon(QMessageBox::Information);
    box.setStyleSheet(QStringLiteral(
        "QLabel{color:#1a1f2b;} QWidget{background-color:#ffffff;} QPushButton{min-width:72px;}"));
    box.exec();
}

void KivoSerialMonitor::_restyle() {
    // Only the buttons whose object name follows a state are polished again.
    // Setting the window's whole sheet again would repolish every control,
    // and the monitor would lay its entire document out anew: seconds of
    // frozen window once it holds a few megabytes.
    for (QPushButton* button : {conn_btn, stop_btn, rec_btn}) {
        if (!button)
            continue;
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    }
}

} // namespace kivo
