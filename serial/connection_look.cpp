/*
 * Switches the connect button's text and object name, the LED colour and the input lamps between
 * the open and the closed port; the object name is in place before _restyle() runs.
 */
#include "app/kivo_serial_monitor.h"

#include "app/window_texts.h"
#include "widgets/status_led.h"

#include <QPushButton>

namespace kivo {

void KivoSerialMonitor::_apply_port_open_ui() {
    conn_btn->setText(QStringLiteral("Disconnect"));
    conn_btn->setObjectName(QStringLiteral("conn_on"));
    _restyle();
    led->setColor(LAMP_OPEN);
    _show_input_lines();
}

void KivoSerialMonitor::_apply_port_closed_ui() {
    conn_btn->setText(QStringLiteral("Connect"));
    conn_btn->setObjectName(QStringLiteral("conn_off"));
    _restyle();
    led->setColor(LAMP_CLOSED);
    _show_input_lines();
}

} // namespace kivo
