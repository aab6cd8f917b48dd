#include "platform/serialport.hpp"

namespace platform {

SerialPort::SerialPort(QObject* parent) : QObject(parent), mPort(new QSerialPort(this)) {}
SerialPort::~SerialPort() = default;
bool SerialPort::Open(const QString&, qint32) { return false; }
void SerialPort::Close() {}
bool SerialPort::IsOpen() const { return mPort->isOpen(); }
void SerialPort::Write(const QByteArray&) {}
void SerialPort::XmitWait() {}
void SerialPort::Flush() { mReceived.clear(); }
QByteArray SerialPort::LookAhead() const { return mReceived; }
void SerialPort::Consume(qsizetype count) { mReceived.remove(0, count); }
void SerialPort::onReadyRead() {}
void SerialPort::onError(QSerialPort::SerialPortError) {}

}  // namespace platform
