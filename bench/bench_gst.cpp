// The GST returns over a whole financial year of a busy shop: 100,000 sales invoices (300,000 lines)
// in 2024-25 to 5,000 parties (a third registered, across five states), 2,000 items (a tenth of them
// services), rates from 0 % to 28 %, a freight charge on every tenth bill, two in five invoices
// inter-state, every fiftieth cancelled, every 97th over 1,00,000; plus 1,000 expenses with GST.
//
//   Gstr1Year    what the GSTR-1 screen computes for the year: the return's tables and the documents
//                issued, made while the documents are read (gst_export::gstr1Of).
//   Gstr3bYear   what the GSTR-3B screen computes: gstr3bOf and its set-off.
//   Gstr1JsonYear  Gstr1Year plus the return's portal file written to a file as it is made (writeGstr1
//                into a PortalJsonWriter), as the GSTR-1 JSON screen saves it.
//   TallyXmlYear   the voucher file of the year for the accounting package as the export screen makes
//                  it (writeTallyXml, every switch on, into a file as it is made): the GST book a month
//                  at a time, one balanced voucher per invoice, the text written out as it grows.
//   VoucherXmlFloor the floor of TallyXmlYear: the period's live invoices with their lines in one
//                  hand-written join (plain sqlite3, prepared once), and for each invoice a voucher of
//                  the same tags formatted with snprintf into a buffer written to a file as it fills:
//                  the party entry with its bill allocation, one value entry per line and its tax
//                  entries; no merging, balancing or escaping.
//   BookFloor    the floor of both returns: the same rows read with plain sqlite3 on the same connection and
//                indexes, by hand-written statements prepared once: the period's documents (the columns
//                the returns use), their lines joined to them, and the expenses; every column of every
//                row is stepped and read with sqlite3_column_*, and nothing is turned into records.
//
// Memory: peak_rss_mb is the process's peak resident size so far (the shop's building included; run
// one benchmark at a time with --benchmark_filter for its own figure); result_mb is the heap the
// call's result holds (the book with its documents, lines and tables) while it is alive.
#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/doc.h"
#include "data/repo.h"
#include "services/gst_export/gstr1.h"
#include "services/gst_export/gstr1json.h"
#include "services/gst_export/gstr3b.h"
#include "services/tally_export/tally_export.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include "gstshop.h"
#include "rawsqlite.h"

#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// KESTRUNE_BENCH_INVOICES sets another number of invoices over the same year (a smaller shop seeds
// faster on a busy machine); the figures of record are those of 100,000.
int invoiceCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KESTRUNE_BENCH_INVOICES", &ok);
    return ok && n > 0 ? n : 100000;
}
const QDate fyFirst(2024, 4, 1);
const QDate fyLast(2025, 3, 31);

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double heapMb()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

using gstshop::Shop;

Shop& shop()
{
    static Shop s(invoiceCount(), fyFirst, fyLast);
    return s;
}

void Gstr1Year(benchmark::State& state)
{
    Shop& s = shop();
    double resultMb = 0;
    for (auto _ : state) {
        const double before = heapMb();
        const Gstr1 r = gst_export::gstr1Of(*s.repo, s.bizId, fyFirst, fyLast);
        resultMb = heapMb() - before;
        benchmark::DoNotOptimize(r.b2cs.size());
        if (r.b2b.empty() || r.b2cl.empty() || r.b2cs.isEmpty())
            state.SkipWithError("the year should fill every table");
    }
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["result_mb"] = resultMb;
}
BENCHMARK(Gstr1Year)->Unit(benchmark::kMillisecond);

void Gstr3bYear(benchmark::State& state)
{
    Shop& s = shop();
    double resultMb = 0;
    for (auto _ : state) {
        const double before = heapMb();
        const Gstr3b r = gst_export::gstr3bOf(*s.repo, s.bizId, fyFirst, fyLast);
        const SetOff pay = r.payment();
        resultMb = heapMb() - before;
        benchmark::DoNotOptimize(pay.cashTotal());
    }
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["result_mb"] = resultMb;
}
BENCHMARK(Gstr3bYear)->Unit(benchmark::kMillisecond);

void Gstr1JsonYear(benchmark::State& state)
{
    Shop& s = shop();
    qint64 bytes = 0;
    const QString path = s.dir.filePath(QStringLiteral("gstr1.json"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write the return's file");
            return;
        }
        const Gstr1 r = gst_export::gstr1Of(*s.repo, s.bizId, fyFirst, fyLast);
        {
            PortalJsonWriter writer(file);
            gst_export::writeGstr1(r, gst_export::returnPeriod(fyLast), false, writer);
        }
        file.close();
        bytes = QFileInfo(path).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_mb"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(Gstr1JsonYear)->Unit(benchmark::kMillisecond);

void TallyXmlYear(benchmark::State& state)
{
    Shop& s = shop();
    int count = 0;
    qint64 bytes = 0;
    const QString path = s.dir.filePath(QStringLiteral("vouchers.xml"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write the voucher file");
            return;
        }
        const TallyExport t = tally_export::writeTallyXml(*s.repo, s.bizId, fyFirst, fyLast, {}, {}, file, 20001);
        file.close();
        count = t.count;
        bytes = QFileInfo(path).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["vouchers"] = count;
    state.counters["file_mb"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(TallyXmlYear)->Unit(benchmark::kMillisecond);

void VoucherXmlFloor(benchmark::State& state)
{
    Shop& s = shop();
    sqlite3* db = s.db->raw();
    const char* sql =
        "SELECT d.id, d.number, d.date, d.party_name, d.total, l.taxable, l.cgst, l.sgst, l.igst "
        "FROM documents d JOIN document_lines l ON l.document_id = d.id "
        "WHERE d.business_id = ?1 AND d.deleted_at IS NULL AND d.status NOT IN ('cancelled', 'draft') "
        "AND d.type = 'sale' AND d.date >= ?2 AND d.date <= ?3 AND l.deleted_at IS NULL "
        "ORDER BY d.date, d.seq, l.sort";
    sqlite3_stmt* st = nullptr;
    rawsqlite::check(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr));
    rawsqlite::bind(db, st, 1, s.bizId);
    rawsqlite::bind(db, st, 2, calc::ymd(fyFirst));
    rawsqlite::bind(db, st, 3, calc::ymd(fyLast));
    size_t bytes = 0;
    const std::string path = s.dir.filePath(QStringLiteral("floor.xml")).toStdString();
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            state.SkipWithError("cannot write the floor's file");
            break;
        }
        bytes = 0;
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ENVELOPE>\n";
        const auto flush = [&] {
            std::fwrite(out.data(), 1, out.size(), file);
            bytes += out.size();
            out.clear();
        };
        std::string current;
        char buf[512];
        const auto entry = [&](const char* ledger, double amount) {
            std::snprintf(buf, sizeof buf,
                          "      <ALLLEDGERENTRIES.LIST>\n       <LEDGERNAME>%s</LEDGERNAME>\n"
                          "       <ISDEEMEDPOSITIVE>%s</ISDEEMEDPOSITIVE>\n       <AMOUNT>%.2f</AMOUNT>\n"
                          "      </ALLLEDGERENTRIES.LIST>\n",
                          ledger, amount < 0 ? "Yes" : "No", amount);
            out += buf;
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char* id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (current != id) {
                if (!current.empty())
                    out += "     </VOUCHER>\n    </TALLYMESSAGE>\n";
                if (out.size() >= 256 * 1024)
                    flush();
                current = id;
                const char* number = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                const char* party = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
                const double total = sqlite3_column_double(st, 4);
                std::snprintf(buf, sizeof buf,
                              "    <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n     <VOUCHER VCHTYPE=\"Sales\">\n"
                              "      <DATE>%s</DATE>\n      <VOUCHERNUMBER>%s</VOUCHERNUMBER>\n"
                              "      <PARTYLEDGERNAME>%s</PARTYLEDGERNAME>\n",
                              reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), number, party);
                out += buf;
                entry(party, -total);
                std::snprintf(buf, sizeof buf,
                              "       <BILLALLOCATIONS.LIST><NAME>%s</NAME><BILLTYPE>New Ref</BILLTYPE>"
                              "<AMOUNT>%.2f</AMOUNT></BILLALLOCATIONS.LIST>\n",
                              number, -total);
                out += buf;
            }
            entry("Sales", sqlite3_column_double(st, 5));
            if (const double cgst = sqlite3_column_double(st, 6); cgst != 0)
                entry("CGST", cgst);
            if (const double sgst = sqlite3_column_double(st, 7); sgst != 0)
                entry("SGST", sgst);
            if (const double igst = sqlite3_column_double(st, 8); igst != 0)
                entry("IGST", igst);
        }
        rawsqlite::check(db, sqlite3_reset(st));
        out += "     </VOUCHER>\n    </TALLYMESSAGE>\n</ENVELOPE>\n";
        flush();
        std::fclose(file);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(st);
    state.counters["file_mb"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(VoucherXmlFloor)->Unit(benchmark::kMillisecond);

void BookFloor(benchmark::State& state)
{
    gstshop::runBookFloor(state, shop(), fyFirst, fyLast);
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BookFloor)->Unit(benchmark::kMillisecond);

void Gstr1Floor(benchmark::State& state)
{
    Shop& s = shop();
    sqlite3* db = s.db->raw();
    sqlite3_stmt* issued = nullptr;
    rawsqlite::check(db, sqlite3_prepare_v2(db,
                                            "SELECT type, prefix, fy, seq, number, status = 'cancelled' OR deleted_at IS NOT NULL "
                                            "FROM documents WHERE business_id = ?1 AND type IN ('sale', 'sale_return', 'challan') "
                                            "AND IFNULL(status, '') <> 'draft' AND date >= ?2 AND date <= ?3",
                                            -1, &issued, nullptr));
    rawsqlite::bind(db, issued, 1, s.bizId);
    rawsqlite::bind(db, issued, 2, calc::ymd(fyFirst));
    rawsqlite::bind(db, issued, 3, calc::ymd(fyLast));
    gstshop::runBookFloor(state, s, fyFirst, fyLast, {issued});
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(Gstr1Floor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
