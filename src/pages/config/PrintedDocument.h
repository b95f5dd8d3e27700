#pragma once
// A document for paper: a title, headings, framed tables and signature lines, laid out on
// pages of a PDF with a footer on every page ("стр. N из M"). A table's header row comes
// again, under its heading "(продолжение)", on every page it goes on to; no row is split; a
// short table, a heading with a table's first rows, and the signatures with the last rows
// before them stay on one page. Numbers stand right-aligned on their decimal character.
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

struct DocCell {
    QString text;
    bool number = false; // a number in the locale's format: aligned on its decimal character
    DocCell(const QString& t = {}, bool isNumber = false) : text(t), number(isNumber) {}
};
inline DocCell NumberCell(const QString& text) {
    return {text, true};
}

struct DocColumn {
    QString title; // an empty title for every column: a table without a header row
    double share;  // of the text width
};

class PrintedDocument {
  public:
    void addTitle(const QString& text);
    // A table under its heading (none when empty).
    void addTable(const QString& heading, const QList<DocColumn>& columns,
                  const QList<QList<DocCell>>& rows);
    // Signature lines, kept on the page of the last rows before them.
    void addSignatures(const QStringList& lines);
    // The footer's text left of "стр. N из M".
    void setFooter(const QString& text) { footer = text; }
    // Lays the document out on the device's pages and draws it; the number of pages.
    int print(QPagedPaintDevice& device) const;

  private:
    struct Table {
        QString heading;
        QList<DocColumn> columns;
        QList<QList<DocCell>> rows;
        bool hasHeader() const;
    };
    enum class Kind { Title, Heading, HeaderRow, Row, Signatures };
    struct Block {
        Kind kind;
        int table = -1;
        int row = -1;
    };
    class Painter;

    QString title;
    QList<Table> tables;
    QStringList signatures;
    QString footer;
    QList<Block> flow;
};
