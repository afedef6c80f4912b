# Writes the expected send document of the builder test straight from the record layout, so the
# fixture does not come from the code it checks. Run: python3 make_ap3001.py
def t(s, n):
    b = s.encode('cp949')
    return (b + b' ' * n)[:n]


def num(v, n):
    s = str(v).encode()
    return (b'0' * n + s)[-n:] if len(s) <= n else s[:n]


CRLF = b'\r\n'


def header(sender, doc, receiver):
    return (b'<<NEHEAD>>' + b'1' + b'N' + b'0000000000' + b' ' * 10 + t(sender, 10) +
            t(doc, 6) + b'001' + t(receiver, 10) + CRLF)


def rec11(gigan, account, send, iche, aptid):
    r = (b'11' + t(gigan, 10) + b'35' + b'BB' + t(account, 14) + send + iche + b' ' * 48 +
         t(str(aptid), 4))
    assert len(r) == 98
    return r + CRLF


def rec22(datano, bank, bankno, apt, danji, dong, ho, nab, money):
    r = (b'22' + num(datano, 5) + num(bank, 2) + t(bankno, 14) + t(apt, 16) + t(danji, 10) +
         t(dong, 10) + t(ho, 10) + t(nab, 10) + num(money, 7) + b'0000000' + b'9' + b'    ')
    assert len(r) == 98
    return r + CRLF


def rec33(rows, amount):
    r = (b'33' + num(rows + 2, 7) + num(rows, 7) + num(amount, 13) + b'0000000' + b'0' * 13 +
         b'0000000' + b'0' * 13 + b' ' * 29)
    assert len(r) == 98
    return r + CRLF


doc = header('APT0001', 'AP300', 'NRB0000')
doc += rec11('APT0001', '12345678901', b'20261212', b'20261213', 4)
doc += rec22(17, 11, '123-45-678901', '푸른마을', '1단지', '101', '1203', '홍길동', 1234567)
doc += rec22(0, 11, '123-45-678901', '푸른마을', '1단지', '101', '1204', '김철수', 50000)
doc += rec33(2, 1284567)
# An apartment name one byte too long for its field is cut inside its last character.
doc += rec22(5, 12, '123456-78-90123', 'A푸른마을아파트단', '1단지', '102', '301', '이영희', 10000)
doc += rec22(6, 12, '123456-78-90123', '푸른마을', '1단지', '102', '302', '박', 20000)
doc += rec22(7, 12, '123456-78-90123', '푸른마을', '1단지', '102', '303', '최', 30000)
doc += rec33(5, 1344567)
open('ap3001_two_batches', 'wb').write(doc)
