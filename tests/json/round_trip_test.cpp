// A realistic order reply, built the way the demo server builds one, written, read back and
// walked the way the import cycle walks it.
#include <gtest/gtest.h>

#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_parser.h"

namespace zv::json {
namespace {

using rt::Value;

std::shared_ptr<JSONOBJECT> orderReply(int orders) {
    auto root = std::make_shared<JSONOBJECT>();
    root->ADD("totalsalord", Value::integer(orders));
    auto list = std::make_shared<JSONARRAY>();
    root->ADD("salord", list);
    for (int i = 1; i <= orders; ++i) {
        auto o = std::make_shared<JSONOBJECT>();
        list->ADD(o);
        o->ADD("ID", Value::text(std::to_string(4000000000u + i)));
        o->ADD("TANGGAL", Value::date(rt::Date::fromYmd(2024, 3, i)));
        o->ADD("PUKUL", "08:3" + std::to_string(i));
        o->ADD("TGL_KIRIM", "2024-04-0" + std::to_string(i) + " 10:00:00");
        o->ADD("DIVISI_ID", Value::integer(i));
        o->ADD("PELANG", Value::text(std::to_string(1200 + i)));
        o->ADD("PO", "  PO/2024/" + std::to_string(i) + "  ");
        o->ADD("PEL_NAMA", "PT Sumber \"Makmur\" Jaya");
        o->ADD("PEL_ALAMAT", "Jl. Merdeka No. 17\r\nBandung \xE9t\xE9");
        o->ADD("CATATAN", "path C:\\orders\\" + std::to_string(i));
        o->ADD("CATATAN2", Value());
        o->ADD("MAUANG", Value::integer(1));
        o->ADD("PPN_TIPE", Value::text("2"));
        o->ADD("TOT_HARGA", Value::floating(1250000.5 * i, 2));
        o->ADD("DISC_NILAI", Value::text("0.00"));
        o->ADD("PPN_PERS", Value::floating(11, 2));
        o->ADD("totalsaloex", Value::integer(3));
        auto lines = std::make_shared<JSONARRAY>();
        o->ADD("saloex", lines);
        for (int j = 1; j <= 3; ++j) {
            auto l = std::make_shared<JSONOBJECT>();
            l->ADD("STOCK_ID", Value::integer(500 + j));
            l->ADD("STOCK_NON", "BRG-" + std::to_string(j));
            l->ADD("SATUAN_C", "PCS");
            l->ADD("SATUAN", Value::integer(1));
            l->ADD("JUMLAH", Value::floating(2.5 * j, 3));
            l->ADD("HARGA", Value::text("12500.75"));
            l->ADD("DISC_PERS", Value::floating(0.0, 2));
            l->ADD("MAST_PPN", Value::logic(true));
            lines->ADD(l);
        }
    }
    return root;
}

// What the import cycle reads, as one text per order, so that two trees can be compared.
std::string readLikeTheImport(const JSONOBJECT& root) {
    std::string seen = "total=" + std::to_string(root.GETDWORD("totalsalord")) + "\n";
    auto list = root.GETJSONVALUE("salord")->VALASARRAY();
    for (uint32_t i = 1; i <= list->SIZE(); ++i) {
        auto o = list->GETJSON(i)->VALASOBJECT();
        seen += std::to_string(o->GETDWORD("ID")) + "|" + o->GETDATE("TANGGAL").dtos() + "|" +
                o->GETSTRING("PUKUL") + "|" + o->GETDATE("TGL_KIRIM").dtos() + "|" +
                std::to_string(o->GETLONGINT("DIVISI_ID")) + "|" +
                std::to_string(o->GETLONGINT("PELANG")) + "|" + o->GETSTRING("PO") + "|" +
                o->GETSTRING("PEL_NAMA") + "|" + o->GETSTRING("PEL_ALAMAT") + "|" +
                o->GETSTRING("CATATAN") + "|" + o->GETSTRING("CATATAN2") + "|" +
                std::to_string(o->GETWORD("MAUANG")) + "|" +
                std::to_string(o->GETWORD("PPN_TIPE")) + "|" +
                std::to_string(o->GETFLOAT("TOT_HARGA")) + "|" +
                std::to_string(o->GETFLOAT("DISC_NILAI")) + "|" +
                std::to_string(o->GETFLOAT("PPN_PERS")) + "\n";
        if (o->GETDWORD("totalsaloex") == 0) continue;
        auto lines = o->GETJSONVALUE("saloex")->VALASARRAY();
        for (uint32_t j = 1; j <= lines->SIZE(); ++j) {
            auto l = lines->GETJSON(j)->VALASOBJECT();
            seen +=
                "  " + std::to_string(l->GETLONGINT("STOCK_ID")) + "|" + l->GETSTRING("STOCK_NON") +
                "|" + l->GETSTRING("SATUAN_C") + "|" + std::to_string(l->GETWORD("SATUAN")) + "|" +
                std::to_string(l->GETFLOAT("JUMLAH")) + "|" + std::to_string(l->GETFLOAT("HARGA")) +
                "|" + std::to_string(l->GETFLOAT("DISC_PERS")) + "|" + l->GETSTRING("MAST_PPN") +
                "\n";
        }
    }
    return seen;
}

TEST(JsonRoundTrip, OrderReplyThroughBothForms) {
    auto built = orderReply(4);
    JSONPARSER writer;
    writer.ROOTJSON(std::make_shared<JSONVALUE>(Value::object(built)));
    const std::string expected = readLikeTheImport(*built);
    EXPECT_NE(expected.find("4000000003|20240303|08:33|20240403|3|1203|PO/2024/3|PT Sumber "
                            "\"Makmur\" Jaya|Jl. Merdeka No. 17\r\nBandung \xE9t\xE9|path "
                            "C:\\u005Corders\\u005C3|null|1|2|3750001.500000|0.000000|11.000000"),
              std::string::npos)
        << expected;

    for (bool format : {false, true}) {
        const std::string text = writer.SAVETOSTRING(format);
        ASSERT_EQ(text.front(), '{');
        JSONPARSER reader;
        ASSERT_TRUE(reader.LOADFROMSTRING(text)) << reader.CERRMSG;
        auto root = reader.ROOTJSON()->VALASOBJECT();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(readLikeTheImport(*root), expected);
        // Written again, the text is byte for byte the same: floats keep their decimals.
        EXPECT_EQ(reader.SAVETOSTRING(format), text);
    }
}

}  // namespace
}  // namespace zv::json
