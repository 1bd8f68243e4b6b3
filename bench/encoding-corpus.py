#!/usr/bin/env python3
"""Writes a wide set of text files for the text-encoding screen's evaluation.

Real sentences in many languages are saved with Python's codecs in every encoding their script is
commonly written in. Each language's sentences are split in two: the even ones make the "fit" half
(on which the screen's limits were chosen), the odd ones the "held" half (reported on). Each half
gives every sentence alone (short lines are where detectors err most), runs of three, and the
whole half as one paragraph.

    encoding-corpus.py <folder>

writes <folder>/NNNNN.txt and <folder>/manifest.tsv with one line a file:
    file  half  language  codec  offered  truth
where truth is the text's UTF-8 in hex, and offered says whether the screen reads the codec
(1: it must convert right; 0: it must be held back with its name, or convert right).
"""

import os
import sys

SENTENCES = {
    # English with loanwords, names and typography, as Word and mail programs save it.
    "english": [
        "Co\u00f6perate and re\u00eblect.",
        "The na\u00efve caf\u00e9 owner repainted the fa\u00e7ade.",
        "Zo\u00eb sent her r\u00e9sum\u00e9 to the new d\u00e9cor studio.",
        "We read Bront\u00eb and Mol\u00eere over cr\u00e8me br\u00fbl\u00e9e.",
        "The pi\u00f1ata burst at the ni\u00f1a's birthday.",
        "A sm\u00f6rg\u00e5sbord of pr\u00e9cis and critiques followed.",
        "The fianc\u00e9e wore a beige soup\u00e7on of rouge.",
        "Their d\u00e9j\u00e0 vu came with a dose of ennui.",
        "He ordered a jalape\u00f1o pizza and a caf\u00e9 au lait.",
        "The \u00fcber-fan waved at the doppelg\u00e4nger.",
        "Her protég\u00e9 gave an exposé on the regime.",
        "The cortège passed the château at noon.",
        "Don\u2019t say \u201cmaybe\u201d \u2014 say yes or no.",
        "It\u2019s the committee\u2019s call \u2013 not ours\u2026",
        "\u201cCaf\u00e9,\u201d she said, \u201cnot coffee.\u201d",
        "The price is \u00a312 or \u20ac15, whichever is less.",
        "Temperatures reached 30\u00b0C in the shade.",
        "The coordinates are 48\u00b0 51\u2032 N, or so the map says.",
        "Pl\u00e9ase r\u00e9ad the \u00bd-page brief by Monday.",
        "Mr. Gonz\u00e1lez and Ms. M\u00fcller met in Z\u00fcrich.",
        "Ren\u00e9e's na\u00efvet\u00e9 was part of her charm.",
        "The ma\u00eetre d\u2019 seated us by the window.",
        "Attach your CV \u2022 a cover letter \u2022 two references.",
        "Our \u00a9 notice and the \u00ae mark stay on every page.",
        "Se\u00f1or L\u00f3pez owns the bodega on the corner.",
        "A vis-\u00e0-vis meeting at the H\u00f4tel de Ville.",
        "The coup d\u2019\u00e9tat failed within the hour.",
        "Add a dash of cr\u00e8me fra\u00eeche and stir.",
        "The Ang\u00e9lique sailed to S\u00e3o Paulo last spring.",
        "He was \u00e9lite, not aloof \u2014 a true connoisseur.",
        "Bj\u00f6rk and Sigur R\u00f3s played in Reykjav\u00edk.",
        "Our \u00e9quipe finished first \u00b1 two seconds.",
        "\u201cIt\u2019s the 80\u201390 rule,\u201d the engineer said.",
        "The report \u2014 published last week \u2014 found that most users never change the defaults.",
        "Please R.S.V.P. to Andr\u00e9 by Friday; the soir\u00e9e starts at eight.",
        "Reëvaluate the preëxisting rules before the coöp meets.",
        "The ingénue played Juliet with great aplomb.",
        "They toured the Champs-Élysées and ate crêpes.",
    ],
    "french": [
        "Tous les \u00eatres humains naissent libres et \u00e9gaux en dignit\u00e9 et en droits.",
        "Ils sont dou\u00e9s de raison et de conscience et doivent agir les uns envers les autres dans un esprit de fraternit\u00e9.",
        "Le c\u0153ur a ses raisons que la raison ne conna\u00eet point.",
        "O\u00f9 est la biblioth\u00e8que la plus proche, s\u2019il vous pla\u00eet ?",
        "Il fait tr\u00e8s froid cet hiver, m\u00eame \u00e0 No\u00ebl.",
        "Les \u00e9l\u00e8ves ont r\u00e9ussi l\u2019examen gr\u00e2ce \u00e0 leur professeur.",
        "Voix ambigu\u00eb d\u2019un c\u0153ur qui, au z\u00e9phyr, pr\u00e9f\u00e8re les jattes de kiwis.",
        "Nous avons d\u00e9jeun\u00e9 au caf\u00e9 pr\u00e8s de la gare.",
        "\u00c0 quelle heure ouvre le mus\u00e9e le dimanche ?",
        "La soci\u00e9t\u00e9 a annonc\u00e9 une hausse de 15 % de son chiffre d\u2019affaires.",
        "Les enfants jouent dans la for\u00eat apr\u00e8s l\u2019\u00e9cole.",
        "Ce ch\u00e2teau fut construit au XVe si\u00e8cle.",
    ],
    "german": [
        "Alle Menschen sind frei und gleich an W\u00fcrde und Rechten geboren.",
        "Sie sind mit Vernunft und Gewissen begabt und sollen einander im Geist der Br\u00fcderlichkeit begegnen.",
        "Falsches \u00dcben von Xylophonmusik qu\u00e4lt jeden gr\u00f6\u00dferen Zwerg.",
        "Die Stra\u00dfe ist wegen Bauarbeiten gesperrt.",
        "Wir tr\u00e4umen von einem sch\u00f6nen Urlaub am Meer.",
        "Der B\u00e4cker \u00f6ffnet seinen Laden um sechs Uhr fr\u00fch.",
        "M\u00fcnchen ist die Hauptstadt von Bayern.",
        "Bitte schlie\u00dfen Sie die T\u00fcr hinter sich.",
        "Die Gr\u00f6\u00dfe des Geb\u00e4udes \u00fcberrascht viele Besucher.",
        "Zw\u00f6lf Boxk\u00e4mpfer jagen Viktor quer \u00fcber den gro\u00dfen Sylter Deich.",
        "Das Fr\u00fchst\u00fcck wird bis zehn Uhr serviert.",
        "Er hat die Pr\u00fcfung mit gro\u00dfer M\u00fche bestanden.",
    ],
    "spanish": [
        "Todos los seres humanos nacen libres e iguales en dignidad y derechos.",
        "\u00bfD\u00f3nde est\u00e1 la estaci\u00f3n de tren m\u00e1s cercana?",
        "El ni\u00f1o comi\u00f3 una manzana en el jard\u00edn.",
        "\u00a1Qu\u00e9 alegr\u00eda verte despu\u00e9s de tanto tiempo!",
        "La ping\u00fcino viaj\u00f3 al sur en cami\u00f3n.",
        "Ma\u00f1ana iremos a la monta\u00f1a con mis t\u00edos.",
        "El murci\u00e9lago \u00e1gil com\u00eda feliz cardillo y kiwi.",
        "La cig\u00fce\u00f1a toc\u00f3 el saxof\u00f3n detr\u00e1s del palenque de paja.",
        "Este a\u00f1o la cosecha fue mejor de lo esperado.",
        "Mi coraz\u00f3n late m\u00e1s r\u00e1pido cuando corro.",
    ],
    "portuguese": [
        "Todos os seres humanos nascem livres e iguais em dignidade e em direitos.",
        "A na\u00e7\u00e3o celebrou a independ\u00eancia com muita emo\u00e7\u00e3o.",
        "N\u00e3o h\u00e1 ningu\u00e9m em casa esta manh\u00e3.",
        "O cora\u00e7\u00e3o do p\u00e3o est\u00e1 quente.",
        "Jo\u00e3o e Ant\u00f3nio foram \u00e0 praia de S\u00e3o Pedro.",
        "As crian\u00e7as aprendem portugu\u00eas na escola.",
        "A situa\u00e7\u00e3o econ\u00f3mica melhorou no \u00faltimo trimestre.",
        "Voc\u00ea j\u00e1 provou o bacalhau \u00e0 Br\u00e1s?",
    ],
    "italian": [
        "Tutti gli esseri umani nascono liberi ed eguali in dignit\u00e0 e diritti.",
        "Perch\u00e9 non vieni con noi alla festa di venerd\u00ec?",
        "La citt\u00e0 \u00e8 pi\u00f9 bella di notte.",
        "Cos\u00ec va il mondo, disse il vecchio.",
        "Quel vituperabile xenofobo zelante assaggia il whisky ed esclama: alleluja!",
        "Il caff\u00e8 \u00e8 gi\u00e0 pronto sul tavolo.",
        "Ho comprato tre libri e un quaderno.",
        "L\u2019universit\u00e0 apre luned\u00ec prossimo.",
    ],
    "dutch": [
        "Alle mensen worden vrij en gelijk in waardigheid en rechten geboren.",
        "Het re\u00eble risico van co\u00f6peratie werd besproken.",
        "Zij hebben een ge\u00efnteresseerde houding en een na\u00efef idee.",
        "Pa's wijze lynx bezag vroom het fikse aquaduct.",
        "De co\u00f6rdinatie van het project loopt goed.",
        "Wij eten vandaag erwtensoep met roggebrood.",
    ],
    "nordic": [
        "Alle mennesker er f\u00f8dt frie og med samme menneskeverd og menneskerettigheter.",
        "Alla m\u00e4nniskor \u00e4r f\u00f6dda fria och lika i v\u00e4rde och r\u00e4ttigheter.",
        "Kaikki ihmiset syntyv\u00e4t vapaina ja tasavertaisina arvoltaan ja oikeuksiltaan.",
        "Bl\u00e5b\u00e6rsyltet\u00f8j er godt p\u00e5 br\u00f8d.",
        "Flygande b\u00e4ckasiner s\u00f6ka hwila p\u00e5 mjuka tuvor.",
        "H\u00e6 hva\u00f0 segir \u00fe\u00fa? \u00c9g er fr\u00e1 \u00cdslandi.",
        "R\u00e6ven og \u00e5lens f\u00f8de findes i s\u00f8en.",
        "Sj\u00f6mannen s\u00e5g \u00f6ver h\u00e4rliga v\u00e5gor.",
    ],
    "czech": [
        "V\u0161ichni lid\u00e9 rod\u00ed se svobodn\u00ed a sob\u011b rovn\u00ed co do d\u016fstojnosti a pr\u00e1v.",
        "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 \u00fap\u011bl \u010f\u00e1belsk\u00e9 \u00f3dy.",
        "Jsou nadan\u00ed rozumem a sv\u011bdom\u00edm a maj\u00ed spolu jednat v duchu bratrstv\u00ed.",
        "Dnes je kr\u00e1sn\u00e9 po\u010das\u00ed, p\u016fjdeme na proch\u00e1zku.",
        "Praha je hlavn\u00ed m\u011bsto \u010cesk\u00e9 republiky.",
        "D\u011bti si hraj\u00ed na zahrad\u011b u star\u00e9ho domu.",
        "V obchod\u011b jsem koupil chl\u00e9b, m\u00e1slo a s\u00fdr.",
        "\u0158editel \u0161koly p\u0159ivítal nov\u00e9 \u017e\u00e1ky.",
        "Kolik to stoj\u00ed? Je to p\u0159\u00edli\u0161 drah\u00e9.",
        "Vlak p\u0159ijede na n\u00e1dra\u017e\u00ed za p\u011bt minut.",
    ],
    "slovak": [
        "V\u0161etci \u013eudia sa rodia slobodn\u00ed a sebe rovn\u00ed, \u010do sa t\u00fdka ich d\u00f4stojnosti a pr\u00e1v.",
        "K\u00f4\u0148 \u00f3da \u0161\u00edp \u00e4 ber\u00fa \u013eudia zo \u0161ialen\u00e9ho mesta.",
        "Bratislava le\u017e\u00ed na brehu Dunaja.",
        "Na\u0161a star\u00e1 mama pe\u010die v\u00fdborn\u00e9 kol\u00e1\u010de.",
        "Zajtra p\u00f4jdeme do hor na v\u00fdlet.",
        "\u010eakujem za va\u0161u pomoc a trpezlivos\u0165.",
    ],
    "polish": [
        "Wszyscy ludzie rodz\u0105 si\u0119 wolni i r\u00f3wni pod wzgl\u0119dem swej godno\u015bci i swych praw.",
        "Zaż\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144.",
        "S\u0105 oni obdarzeni rozumem i sumieniem i powinni post\u0119powa\u0107 wobec innych w duchu braterstwa.",
        "Pchn\u0105\u0107 w t\u0119 \u0142\u00f3d\u017a je\u017ca lub o\u015bm skrzy\u0144 fig.",
        "Warszawa jest stolic\u0105 Polski.",
        "Dzi\u015b rano pi\u0142em kaw\u0119 z mlekiem.",
        "Mam nadziej\u0119, \u017ce jutro b\u0119dzie s\u0142onecznie.",
        "Kr\u00f3tki spacer po lesie dobrze mi zrobi\u0142.",
        "Ksi\u0105\u017cka le\u017cy na p\u00f3\u0142ce obok \u0142\u00f3\u017cka.",
        "\u0141\u00f3d\u017a to miasto w \u015brodkowej Polsce.",
    ],
    "hungarian": [
        "Minden emberi l\u00e9ny szabadon sz\u00fcletik \u00e9s egyenl\u0151 m\u00e9lt\u00f3s\u00e1ga \u00e9s joga van.",
        "\u00c1rv\u00edzt\u0171r\u0151 t\u00fck\u00f6rf\u00far\u00f3g\u00e9p.",
        "Az emberek, \u00e9sszel \u00e9s lelkiismerettel b\u00edrv\u00e1n, egym\u00e1ssal szemben testv\u00e9ri szellemben kell hogy viseltessenek.",
        "Budapest Magyarorsz\u00e1g f\u0151v\u00e1rosa.",
        "A gyerekek a kertben j\u00e1tszanak a nagymam\u00e1val.",
        "Holnap reggel korán indulunk a Balatonra.",
        "K\u00f6sz\u00f6n\u00f6m sz\u00e9pen a seg\u00edts\u00e9get.",
        "Ez a k\u00f6nyv nagyon \u00e9rdekes \u00e9s hossz\u00fa.",
        "A f\u0171t\u00e9s \u00fajra m\u0171k\u00f6dik az \u00e9p\u00fcletben.",
        "Sz\u00e9p id\u0151 van ma, s\u00fct a nap.",
    ],
    "croatian": [
        "Sva ljudska bi\u0107a ra\u0111aju se slobodna i jednaka u dostojanstvu i pravima.",
        "Fi\u0161ki\u0107 je ko\u0161arka\u0161 iz \u017dupanje.",
        "Zagreb je glavni grad Hrvatske.",
        "\u010cesto \u0161e\u0107emo uz more i jedemo \u0107evap\u010di\u0107e.",
        "Ljubljana je glavno mesto Slovenije, \u010de \u0161e ne veste.",
        "V\u010deraj smo \u0161li na izlet v gore.",
    ],
    "romanian": [
        "To\u021bi oamenii se nasc liberi \u0219i egali \u00een demnitate \u0219i \u00een drepturi.",
        "Ei sunt \u00eenzestra\u021bi cu ra\u021biune \u0219i con\u0219tiin\u021b\u0103.",
        "Fiecare om are dreptul la \u00eenv\u0103\u021b\u0103tur\u0103.",
        "Bucure\u0219ti este capitala Rom\u00e2niei.",
        "M\u00e2ine vom merge la munte cu prietenii.",
        "Ast\u0103zi este o zi frumoas\u0103 de prim\u0103var\u0103.",
    ],
    "romanian-cedilla": [
        "To\u0163i oamenii se nasc liberi \u015fi egali \u00een demnitate \u015fi \u00een drepturi.",
        "Ei sunt \u00eenzestra\u0163i cu ra\u0163iune \u015fi con\u015ftiin\u0163\u0103.",
        "Bucure\u015fti este capitala Rom\u00e2niei.",
        "Ast\u0103zi este o zi frumoas\u0103 de prim\u0103var\u0103.",
    ],
    "greek": [
        "\u038c\u03bb\u03bf\u03b9 \u03bf\u03b9 \u03ac\u03bd\u03b8\u03c1\u03c9\u03c0\u03bf\u03b9 \u03b3\u03b5\u03bd\u03bd\u03b9\u03bf\u03cd\u03bd\u03c4\u03b1\u03b9 \u03b5\u03bb\u03b5\u03cd\u03b8\u03b5\u03c1\u03bf\u03b9 \u03ba\u03b1\u03b9 \u03af\u03c3\u03bf\u03b9 \u03c3\u03c4\u03b7\u03bd \u03b1\u03be\u03b9\u03bf\u03c0\u03c1\u03ad\u03c0\u03b5\u03b9\u03b1 \u03ba\u03b1\u03b9 \u03c4\u03b1 \u03b4\u03b9\u03ba\u03b1\u03b9\u03ce\u03bc\u03b1\u03c4\u03b1.",
        "\u039e\u03b5\u03c3\u03ba\u03b5\u03c0\u03ac\u03b6\u03c9 \u03c4\u03b7\u03bd \u03c8\u03c5\u03c7\u03bf\u03c6\u03b8\u03cc\u03c1\u03b1 \u03b2\u03b4\u03b5\u03bb\u03c5\u03b3\u03bc\u03af\u03b1.",
        "\u0397 \u0391\u03b8\u03ae\u03bd\u03b1 \u03b5\u03af\u03bd\u03b1\u03b9 \u03b7 \u03c0\u03c1\u03c9\u03c4\u03b5\u03cd\u03bf\u03c5\u03c3\u03b1 \u03c4\u03b7\u03c2 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1\u03c2.",
        "\u03a3\u03ae\u03bc\u03b5\u03c1\u03b1 \u03bf \u03ba\u03b1\u03b9\u03c1\u03cc\u03c2 \u03b5\u03af\u03bd\u03b1\u03b9 \u03c0\u03bf\u03bb\u03cd \u03c9\u03c1\u03b1\u03af\u03bf\u03c2.",
        "\u03a4\u03b1 \u03c0\u03b1\u03b9\u03b4\u03b9\u03ac \u03c0\u03b1\u03af\u03b6\u03bf\u03c5\u03bd \u03c3\u03c4\u03bf\u03bd \u03ba\u03ae\u03c0\u03bf.",
        "\u0398\u03ad\u03bb\u03c9 \u03ad\u03bd\u03b1\u03bd \u03ba\u03b1\u03c6\u03ad \u03c7\u03c9\u03c1\u03af\u03c2 \u03b6\u03ac\u03c7\u03b1\u03c1\u03b7, \u03c0\u03b1\u03c1\u03b1\u03ba\u03b1\u03bb\u03ce.",
    ],
    "russian": [
        "\u0412\u0441\u0435 \u043b\u044e\u0434\u0438 \u0440\u043e\u0436\u0434\u0430\u044e\u0442\u0441\u044f \u0441\u0432\u043e\u0431\u043e\u0434\u043d\u044b\u043c\u0438 \u0438 \u0440\u0430\u0432\u043d\u044b\u043c\u0438 \u0432 \u0441\u0432\u043e\u0435\u043c \u0434\u043e\u0441\u0442\u043e\u0438\u043d\u0441\u0442\u0432\u0435 \u0438 \u043f\u0440\u0430\u0432\u0430\u0445.",
        "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a\u0438\u0445 \u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 \u0431\u0443\u043b\u043e\u043a, \u0434\u0430 \u0432\u044b\u043f\u0435\u0439 \u0447\u0430\u044e.",
        "\u041c\u043e\u0441\u043a\u0432\u0430 \u2014 \u0441\u0442\u043e\u043b\u0438\u0446\u0430 \u0420\u043e\u0441\u0441\u0438\u0438.",
        "\u0421\u0435\u0433\u043e\u0434\u043d\u044f \u0445\u043e\u0440\u043e\u0448\u0430\u044f \u043f\u043e\u0433\u043e\u0434\u0430, \u043f\u043e\u0439\u0434\u0451\u043c \u0433\u0443\u043b\u044f\u0442\u044c.",
        "\u042f \u0447\u0438\u0442\u0430\u044e \u043a\u043d\u0438\u0433\u0443 \u043e \u0438\u0441\u0442\u043e\u0440\u0438\u0438 \u0433\u043e\u0440\u043e\u0434\u0430.",
        "\u0414\u0435\u0442\u0438 \u0438\u0433\u0440\u0430\u044e\u0442 \u0432\u043e \u0434\u0432\u043e\u0440\u0435 \u043f\u043e\u0441\u043b\u0435 \u0448\u043a\u043e\u043b\u044b.",
        "\u041f\u043e\u0435\u0437\u0434 \u043e\u0442\u043f\u0440\u0430\u0432\u043b\u044f\u0435\u0442\u0441\u044f \u0432 \u0441\u0435\u043c\u044c \u0447\u0430\u0441\u043e\u0432 \u0432\u0435\u0447\u0435\u0440\u0430.",
        "\u0421\u043f\u0430\u0441\u0438\u0431\u043e \u0437\u0430 \u0432\u0430\u0448\u0443 \u043f\u043e\u043c\u043e\u0449\u044c!",
    ],
    "ukrainian": [
        "\u0412\u0441\u0456 \u043b\u044e\u0434\u0438 \u043d\u0430\u0440\u043e\u0434\u0436\u0443\u044e\u0442\u044c\u0441\u044f \u0432\u0456\u043b\u044c\u043d\u0438\u043c\u0438 \u0456 \u0440\u0456\u0432\u043d\u0438\u043c\u0438 \u0443 \u0441\u0432\u043e\u0457\u0439 \u0433\u0456\u0434\u043d\u043e\u0441\u0442\u0456 \u0442\u0430 \u043f\u0440\u0430\u0432\u0430\u0445.",
        "\u041a\u0438\u0457\u0432 \u2014 \u0441\u0442\u043e\u043b\u0438\u0446\u044f \u0423\u043a\u0440\u0430\u0457\u043d\u0438.",
        "\u0429\u0430\u0441\u0442\u044f \u0454 \u0442\u043e\u0434\u0456, \u043a\u043e\u043b\u0438 \u0442\u0435, \u0449\u043e \u0442\u0438 \u0434\u0443\u043c\u0430\u0454\u0448, \u0433\u043e\u0432\u043e\u0440\u0438\u0448 \u0456 \u0440\u043e\u0431\u0438\u0448, \u0443 \u0433\u0430\u0440\u043c\u043e\u043d\u0456\u0457.",
        "\u0414\u044f\u043a\u0443\u044e \u0437\u0430 \u0434\u043e\u043f\u043e\u043c\u043e\u0433\u0443!",
    ],
    "bulgarian": [
        "\u0412\u0441\u0438\u0447\u043a\u0438 \u0445\u043e\u0440\u0430 \u0441\u0435 \u0440\u0430\u0436\u0434\u0430\u0442 \u0441\u0432\u043e\u0431\u043e\u0434\u043d\u0438 \u0438 \u0440\u0430\u0432\u043d\u0438 \u043f\u043e \u0434\u043e\u0441\u0442\u043e\u0439\u043d\u0441\u0442\u0432\u043e \u0438 \u043f\u0440\u0430\u0432\u0430.",
        "\u0421\u043e\u0444\u0438\u044f \u0435 \u0441\u0442\u043e\u043b\u0438\u0446\u0430\u0442\u0430 \u043d\u0430 \u0411\u044a\u043b\u0433\u0430\u0440\u0438\u044f.",
        "\u0414\u043d\u0435\u0441 \u0432\u0440\u0435\u043c\u0435\u0442\u043e \u0435 \u0445\u0443\u0431\u0430\u0432\u043e.",
        "\u0411\u043b\u0430\u0433\u043e\u0434\u0430\u0440\u044f \u0432\u0438 \u0437\u0430 \u043f\u043e\u043c\u043e\u0449\u0442\u0430.",
    ],
    "turkish": [
        "B\u00fct\u00fcn insanlar h\u00fcr, haysiyet ve haklar bak\u0131m\u0131ndan e\u015fit do\u011farlar.",
        "Pijamal\u0131 hasta ya\u011f\u0131z \u015fof\u00f6re \u00e7abucak g\u00fcvendi.",
        "\u0130stanbul T\u00fcrkiye\u2019nin en b\u00fcy\u00fck \u015fehridir.",
        "Bug\u00fcn hava \u00e7ok g\u00fczel, d\u0131\u015far\u0131 \u00e7\u0131kal\u0131m.",
        "\u00c7ocuklar bah\u00e7ede oyun oynuyor.",
        "Te\u015fekk\u00fcr ederim, \u00e7ok naziksiniz.",
        "\u00d6\u011fretmen \u00f6\u011frencilere \u00f6dev verdi.",
        "Akl\u0131ma gelen ilk \u015fey \u0131\u015f\u0131kl\u0131 bir \u015fehirdi.",
    ],
    "baltic": [
        "Visi \u017emon\u0117s gimsta laisvi ir lyg\u016bs savo orumu ir teis\u0117mis.",
        "Visi cilv\u0113ki piedzimst br\u012bvi un vienl\u012bdz\u012bgi sav\u0101 pa\u0161cie\u0146\u0101 un ties\u012bb\u0101s.",
        "Vilnius yra Lietuvos sostin\u0117.",
        "R\u012bga ir Latvijas galvaspils\u0113ta.",
        "K\u00f5ik inimesed s\u00fcnnivad vabadena ja v\u00f5rdsetena oma v\u00e4\u00e4rikuselt ja \u00f5igustelt.",
        "\u0160iandien labai gra\u017ei diena.",
    ],
    "hebrew": [
        "\u05db\u05dc \u05d1\u05e0\u05d9 \u05d0\u05d3\u05dd \u05e0\u05d5\u05dc\u05d3\u05d5 \u05d1\u05e0\u05d9 \u05d7\u05d5\u05e8\u05d9\u05df \u05d5\u05e9\u05d5\u05d5\u05d9\u05dd \u05d1\u05e2\u05e8\u05db\u05dd \u05d5\u05d1\u05d6\u05db\u05d5\u05d9\u05d5\u05ea\u05d9\u05d4\u05dd.",
        "\u05d9\u05e8\u05d5\u05e9\u05dc\u05d9\u05dd \u05d4\u05d9\u05d0 \u05e2\u05d9\u05e8 \u05e2\u05ea\u05d9\u05e7\u05d4.",
        "\u05d4\u05d9\u05d5\u05dd \u05de\u05d6\u05d2 \u05d4\u05d0\u05d5\u05d5\u05d9\u05e8 \u05e0\u05e2\u05d9\u05dd \u05de\u05d0\u05d5\u05d3.",
        "\u05ea\u05d5\u05d3\u05d4 \u05e8\u05d1\u05d4 \u05e2\u05dc \u05d4\u05e2\u05d6\u05e8\u05d4.",
    ],
    "arabic": [
        "\u064a\u0648\u0644\u062f \u062c\u0645\u064a\u0639 \u0627\u0644\u0646\u0627\u0633 \u0623\u062d\u0631\u0627\u0631\u0627\u064b \u0645\u062a\u0633\u0627\u0648\u064a\u0646 \u0641\u064a \u0627\u0644\u0643\u0631\u0627\u0645\u0629 \u0648\u0627\u0644\u062d\u0642\u0648\u0642.",
        "\u0627\u0644\u0642\u0627\u0647\u0631\u0629 \u0647\u064a \u0639\u0627\u0635\u0645\u0629 \u0645\u0635\u0631.",
        "\u0634\u0643\u0631\u0627\u064b \u062c\u0632\u064a\u0644\u0627\u064b \u0639\u0644\u0649 \u0645\u0633\u0627\u0639\u062f\u062a\u0643.",
        "\u0627\u0644\u062c\u0648 \u062c\u0645\u064a\u0644 \u0627\u0644\u064a\u0648\u0645.",
    ],
    "thai": [
        "\u0e21\u0e19\u0e38\u0e29\u0e22\u0e4c\u0e17\u0e31\u0e49\u0e07\u0e2b\u0e25\u0e32\u0e22\u0e40\u0e01\u0e34\u0e14\u0e21\u0e32\u0e21\u0e35\u0e2d\u0e34\u0e2a\u0e23\u0e30\u0e41\u0e25\u0e30\u0e40\u0e2a\u0e21\u0e2d\u0e20\u0e32\u0e04\u0e01\u0e31\u0e19",
        "\u0e01\u0e23\u0e38\u0e07\u0e40\u0e17\u0e1e\u0e40\u0e1b\u0e47\u0e19\u0e40\u0e21\u0e37\u0e2d\u0e07\u0e2b\u0e25\u0e27\u0e07\u0e02\u0e2d\u0e07\u0e1b\u0e23\u0e30\u0e40\u0e17\u0e28\u0e44\u0e17\u0e22",
        "\u0e27\u0e31\u0e19\u0e19\u0e35\u0e49\u0e2d\u0e32\u0e01\u0e32\u0e28\u0e14\u0e35\u0e21\u0e32\u0e01",
        "\u0e02\u0e2d\u0e1a\u0e04\u0e38\u0e13\u0e17\u0e35\u0e48\u0e0a\u0e48\u0e27\u0e22\u0e40\u0e2b\u0e25\u0e37\u0e2d",
    ],
    "vietnamese": [
        "T\u1ea5t c\u1ea3 m\u1ecdi ng\u01b0\u1eddi sinh ra \u0111\u1ec1u \u0111\u01b0\u1ee3c t\u1ef1 do v\u00e0 b\u00ecnh \u0111\u1eb3ng v\u1ec1 nh\u00e2n ph\u1ea9m v\u00e0 quy\u1ec1n.",
        "H\u00e0 N\u1ed9i l\u00e0 th\u1ee7 \u0111\u00f4 c\u1ee7a Vi\u1ec7t Nam.",
        "H\u00f4m nay tr\u1eddi \u0111\u1eb9p qu\u00e1.",
        "C\u1ea3m \u01a1n b\u1ea1n r\u1ea5t nhi\u1ec1u.",
    ],
    "simplified": [
        "\u4eba\u4eba\u751f\u800c\u81ea\u7531\uff0c\u5728\u5c0a\u4e25\u548c\u6743\u5229\u4e0a\u4e00\u5f8b\u5e73\u7b49\u3002",
        "\u4ed6\u4eec\u8d4b\u6709\u7406\u6027\u548c\u826f\u5fc3\uff0c\u5e76\u5e94\u4ee5\u5144\u5f1f\u5173\u7cfb\u7684\u7cbe\u795e\u76f8\u5bf9\u5f85\u3002",
        "\u4eca\u5929\u5929\u6c14\u5f88\u597d\uff0c\u6211\u4eec\u53bb\u516c\u56ed\u6563\u6b65\u5427\u3002",
        "\u8fd9\u672c\u4e66\u8bb2\u7684\u662f\u4e00\u4e2a\u5c0f\u57ce\u7684\u5386\u53f2\u3002",
        "\u8bf7\u628a\u6587\u4ef6\u53d1\u5230\u6211\u7684\u90ae\u7bb1\uff0c\u8c22\u8c22\u3002",
        "\u5317\u4eac\u662f\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd\u7684\u9996\u90fd\u3002",
        "\u4f1a\u8bae\u5c06\u4e8e\u4e0b\u5348\u4e09\u70b9\u5728\u4e8c\u697c\u4f1a\u8bae\u5ba4\u4e3e\u884c\u3002",
        "\u5b69\u5b50\u4eec\u5728\u64cd\u573a\u4e0a\u8e22\u8db3\u7403\u3002",
        "\u8fd9\u4e2a\u8f6f\u4ef6\u53ef\u4ee5\u628a\u6587\u672c\u8f6c\u6362\u6210\u5176\u4ed6\u7f16\u7801\u3002",
        "\u6211\u4eec\u660e\u5929\u65e9\u4e0a\u516b\u70b9\u51fa\u53d1\uff0c\u522b\u8fdf\u5230\u3002",
    ],
    "traditional": [
        "\u4eba\u4eba\u751f\u800c\u81ea\u7531\uff0c\u5728\u5c0a\u56b4\u548c\u6b0a\u5229\u4e0a\u4e00\u5f8b\u5e73\u7b49\u3002",
        "\u4ed6\u5011\u8ce6\u6709\u7406\u6027\u548c\u826f\u5fc3\uff0c\u4e26\u61c9\u4ee5\u5144\u5f1f\u95dc\u4fc2\u7684\u7cbe\u795e\u76f8\u5c0d\u5f85\u3002",
        "\u4eca\u5929\u5929\u6c23\u5f88\u597d\uff0c\u6211\u5011\u53bb\u516c\u5712\u6563\u6b65\u5427\u3002",
        "\u9019\u672c\u66f8\u8b1b\u7684\u662f\u4e00\u500b\u5c0f\u57ce\u7684\u6b77\u53f2\u3002",
        "\u53f0\u5317\u662f\u4e00\u5ea7\u7e41\u83ef\u7684\u57ce\u5e02\u3002",
        "\u6703\u8b70\u5c07\u65bc\u4e0b\u5348\u4e09\u9ede\u5728\u4e8c\u6a13\u6703\u8b70\u5ba4\u8209\u884c\u3002",
        "\u5b69\u5b50\u5011\u5728\u64cd\u5834\u4e0a\u8e22\u8db3\u7403\u3002",
        "\u9019\u500b\u8edf\u9ad4\u53ef\u4ee5\u628a\u6587\u5b57\u8f49\u63db\u6210\u5176\u4ed6\u7de8\u78bc\u3002",
    ],
    "japanese": [
        "\u3059\u3079\u3066\u306e\u4eba\u9593\u306f\u3001\u751f\u307e\u308c\u306a\u304c\u3089\u306b\u3057\u3066\u81ea\u7531\u3067\u3042\u308a\u3001\u304b\u3064\u3001\u5c0a\u53b3\u3068\u6a29\u5229\u3068\u306b\u3064\u3044\u3066\u5e73\u7b49\u3067\u3042\u308b\u3002",
        "\u4eca\u65e5\u306f\u3068\u3066\u3082\u3044\u3044\u5929\u6c17\u3067\u3059\u306d\u3002",
        "\u6771\u4eac\u306f\u65e5\u672c\u306e\u9996\u90fd\u3067\u3059\u3002",
        "\u3053\u306e\u30bd\u30d5\u30c8\u30a6\u30a7\u30a2\u306f\u6587\u5b57\u30b3\u30fc\u30c9\u3092\u5909\u63db\u3057\u307e\u3059\u3002",
        "\u660e\u65e5\u306e\u671d\u3001\u99c5\u3067\u4f1a\u3044\u307e\u3057\u3087\u3046\u3002",
        "\u5b50\u4f9b\u305f\u3061\u306f\u516c\u5712\u3067\u904a\u3093\u3067\u3044\u307e\u3059\u3002",
        "\u30b3\u30fc\u30d2\u30fc\u3092\u4e00\u676f\u304f\u3060\u3055\u3044\u3002",
        "\u3042\u308a\u304c\u3068\u3046\u3054\u3056\u3044\u307e\u3057\u305f\u3002",
    ],
    "korean": [
        "\ubaa8\ub4e0 \uc778\uac04\uc740 \ud0dc\uc5b4\ub0a0 \ub54c\ubd80\ud130 \uc790\uc720\ub85c\uc6b0\uba70 \uadf8 \uc874\uc5c4\uacfc \uad8c\ub9ac\uc5d0 \uc788\uc5b4 \ub3d9\ub4f1\ud558\ub2e4.",
        "\uc624\ub298\uc740 \ub0a0\uc528\uac00 \uc815\ub9d0 \uc88b\uc2b5\ub2c8\ub2e4.",
        "\uc11c\uc6b8\uc740 \ud55c\uad6d\uc758 \uc218\ub3c4\uc785\ub2c8\ub2e4.",
        "\uc774 \ud504\ub85c\uadf8\ub7a8\uc740 \ubb38\uc790 \uc778\ucf54\ub529\uc744 \ubcc0\ud658\ud569\ub2c8\ub2e4.",
        "\ub0b4\uc77c \uc544\uce68\uc5d0 \uc5ed\uc5d0\uc11c \ub9cc\ub0a9\uc2dc\ub2e4.",
        "\uc544\uc774\ub4e4\uc774 \uacf5\uc6d0\uc5d0\uc11c \ub17c\uace0 \uc788\uc2b5\ub2c8\ub2e4.",
        "\ucee4\ud53c \ud55c \uc794 \uc8fc\uc138\uc694.",
        "\uac10\uc0ac\ud569\ub2c8\ub2e4.",
    ],
}

WESTERN = ["english", "french", "german", "spanish", "portuguese", "italian", "dutch", "nordic"]
CENTRAL = ["czech", "slovak", "polish", "hungarian", "croatian", "romanian-cedilla"]
CYRILLIC = ["russian", "ukrainian", "bulgarian"]

# Python's codec -> whether the screen reads it.
CODECS = {}
for language in WESTERN:
    CODECS[language] = {"cp1252": 1, "latin-1": 1, "iso8859-15": 1, "utf-8": 1, "mac-roman": 0, "cp850": 0}
for language in CENTRAL:
    CODECS[language] = {"cp1250": 0, "iso8859-2": 0, "mac-latin2": 0, "utf-8": 1, "cp852": 0}
CODECS["romanian"] = {"iso8859-16": 0, "utf-8": 1}
CODECS["croatian"]["iso8859-16"] = 0
CODECS["greek"] = {"cp1253": 0, "iso8859-7": 0, "mac-greek": 0, "utf-8": 1}
for language in CYRILLIC:
    CODECS[language] = {"cp1251": 0, "koi8-r": 0, "koi8-u": 0, "iso8859-5": 0, "cp866": 0, "mac-cyrillic": 0,
                        "utf-8": 1}
CODECS["turkish"] = {"cp1254": 0, "iso8859-9": 0, "mac-turkish": 0, "utf-8": 1}
CODECS["baltic"] = {"cp1257": 0, "iso8859-13": 0, "iso8859-4": 0, "utf-8": 1}
CODECS["hebrew"] = {"cp1255": 0, "iso8859-8": 0, "utf-8": 1}
CODECS["arabic"] = {"cp1256": 0, "iso8859-6": 0, "utf-8": 1}
CODECS["thai"] = {"cp874": 0, "tis-620": 0, "utf-8": 1}
CODECS["vietnamese"] = {"cp1258": 0, "utf-8": 1}
CODECS["simplified"] = {"gb18030": 1, "gbk": 1, "gb2312": 1, "hz": 0, "utf-8": 1, "utf-16-le": 1, "utf-16-be": 1,
                        "utf-16": 1, "utf-32": 1}
CODECS["traditional"] = {"big5": 1, "cp950": 1, "big5hkscs": 1, "utf-8": 1, "utf-16-le": 1, "utf-16-be": 1,
                         "gb18030": 1}
CODECS["japanese"] = {"shift_jis": 1, "cp932": 1, "euc-jp": 0, "iso2022-jp": 0, "utf-8": 1, "utf-16-le": 1,
                      "utf-16-be": 1}
CODECS["korean"] = {"euc-kr": 1, "iso2022-kr": 0, "johab": 0, "utf-8": 1, "utf-16-le": 1, "utf-16-be": 1}
for language in ["english", "french", "german"]:
    CODECS[language].update({"utf-16-le": 1, "utf-16-be": 1})


def texts_of(sentences):
    """Each sentence alone, runs of three, and all of them as one paragraph."""
    texts = [s + "\n" for s in sentences]
    texts += [" ".join(sentences[k:k + 3]) + "\n" for k in range(0, max(1, len(sentences) - 2), 2)]
    texts.append(" ".join(sentences) + "\n")
    return texts


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    lines = []
    number = 0
    for language, sentences in SENTENCES.items():
        for half, part in (("fit", sentences[0::2]), ("held", sentences[1::2])):
            for text in texts_of(part):
                for codec, offered in CODECS[language].items():
                    try:
                        data = text.encode(codec)
                    except UnicodeEncodeError:
                        continue
                    # Text a codec keeps as ASCII says nothing about the codec.
                    if codec != "utf-8" and data == text.encode("utf-8"):
                        continue
                    name = "%05d.txt" % number
                    number += 1
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(data)
                    # The mark of "utf-16" and "utf-32" is not part of the text.
                    lines.append("\t".join([name, half, language, codec, str(offered),
                                            text.encode("utf-8").hex()]))
    with open(os.path.join(folder, "manifest.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d files in %s" % (number, folder))


if __name__ == "__main__":
    main()
