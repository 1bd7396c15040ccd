-- Payroll database tables read by the settlement module: this file is the SQLite form, and the
-- build derives the PostgreSQL form from it (server/schema/postgres.cmake), where binary columns
-- are BYTEA. Dates are DATE columns; SQLite keeps them as ISO texts YYYY-MM-DD (they compare as
-- texts). Amounts and employee identifiers DOUBLE PRECISION; blank-padded codes CHAR(n).
-- Keys and indexes follow the module's statements: company first, then employee and contract,
-- then the payment or severance date they are looked up by.

CREATE TABLE gn_empre (
    cod_empr SMALLINT NOT NULL,
    ini_empr CHAR(10) NOT NULL,
    nom_empr CHAR(80) NOT NULL,
    bmp_repo BLOB,
    nit_empr DOUBLE PRECISION NOT NULL,
    pai_empr SMALLINT,
    PRIMARY KEY (cod_empr)
);

CREATE TABLE gn_nivel (
    cod_empr SMALLINT NOT NULL,
    ide_arbo VARCHAR(2) NOT NULL,
    cod_arbo SMALLINT NOT NULL,
    num_nive SMALLINT NOT NULL,
    cod_nive INTEGER NOT NULL,
    nom_nive CHAR(40) NOT NULL,
    PRIMARY KEY (cod_empr, ide_arbo, cod_arbo, num_nive, cod_nive)
);

CREATE TABLE bi_emple (
    cod_empr SMALLINT NOT NULL,
    cod_empl DOUBLE PRECISION NOT NULL,
    nom_empl VARCHAR(40) NOT NULL,
    ape_empl VARCHAR(40) NOT NULL,
    tip_docu VARCHAR(1),
    PRIMARY KEY (cod_empr, cod_empl)
);

CREATE TABLE bi_cargo (
    cod_empr SMALLINT NOT NULL,
    cod_carg VARCHAR(6) NOT NULL,
    nom_carg VARCHAR(40) NOT NULL,
    PRIMARY KEY (cod_empr, cod_carg)
);

CREATE TABLE nm_mdeja (
    cod_empr SMALLINT NOT NULL,
    cod_mdej VARCHAR(5) NOT NULL,
    nom_mdej VARCHAR(40) NOT NULL,
    PRIMARY KEY (cod_empr, cod_mdej)
);

CREATE TABLE nm_pares (
    cod_empr SMALLINT NOT NULL,
    cod_pare SMALLINT NOT NULL,
    nom_pare VARCHAR(40),
    dia_toma VARCHAR(1),
    num_peri SMALLINT,
    tip_pago VARCHAR(1),
    dia_peri SMALLINT,
    PRIMARY KEY (cod_empr, cod_pare)
);

CREATE TABLE nm_gprot (
    cod_empr SMALLINT NOT NULL,
    cod_gpro SMALLINT NOT NULL,
    nom_gpro CHAR(40) NOT NULL,
    cod_pare SMALLINT NOT NULL,
    PRIMARY KEY (cod_empr, cod_gpro),
    FOREIGN KEY (cod_empr, cod_pare) REFERENCES nm_pares (cod_empr, cod_pare)
);

CREATE TABLE nm_perio (
    cod_empr SMALLINT NOT NULL,
    cod_pare SMALLINT NOT NULL,
    fec_desd DATE NOT NULL,
    fec_hast DATE NOT NULL,
    ano_peri SMALLINT,
    num_peri SMALLINT,
    PRIMARY KEY (cod_empr, cod_pare, fec_desd)
);

CREATE TABLE nm_contr (
    cod_empr SMALLINT NOT NULL,
    cod_empl DOUBLE PRECISION NOT NULL,
    nro_cont VARCHAR(12) NOT NULL,
    tip_cont VARCHAR(1),
    cod_cenp SMALLINT,
    cod_ccos SMALLINT,
    for_pago VARCHAR(1),
    cod_tnom SMALLINT,
    cod_gpro SMALLINT NOT NULL,
    rmt_nive INTEGER,
    sue_basi DOUBLE PRECISION,
    fec_suel DATE,
    sue_ante DOUBLE PRECISION,
    reg_cesa VARCHAR(1),
    fec_ingr DATE,
    tip_sala VARCHAR(1),
    fec_venc DATE,
    cod_carg VARCHAR(6),
    fec_deja DATE,
    cod_mdej VARCHAR(5),
    cod_arbo SMALLINT,
    ide_arbo VARCHAR(2),
    cod_niv1 INTEGER,
    cod_niv2 INTEGER,
    cod_niv3 INTEGER,
    cod_niv4 INTEGER,
    cod_niv5 INTEGER,
    cod_niv6 INTEGER,
    cod_niv7 INTEGER,
    fec_cesa DATE,
    ind_acti VARCHAR(1),
    fec_anti DATE,
    cod_esca CHAR(5),
    con_fij1 DOUBLE PRECISION,
    con_fij2 DOUBLE PRECISION,
    con_fij3 DOUBLE PRECISION,
    rot_turn CHAR(1),
    sus_patr CHAR(1),
    PRIMARY KEY (cod_empr, cod_empl, nro_cont),
    FOREIGN KEY (cod_empr, cod_empl) REFERENCES bi_emple (cod_empr, cod_empl),
    FOREIGN KEY (cod_empr, cod_gpro) REFERENCES nm_gprot (cod_empr, cod_gpro)
);
CREATE INDEX nm_contr_gpro ON nm_contr (cod_empr, cod_gpro);

CREATE TABLE nm_parco (
    cod_empr SMALLINT NOT NULL,
    cod_cscg SMALLINT,
    cod_salu SMALLINT,
    cod_pens SMALLINT,
    cod_vacd SMALLINT,
    cod_pri1 SMALLINT,
    cod_pri2 SMALLINT,
    cod_vacr SMALLINT,
    cod_cesd SMALLINT,
    cod_intc SMALLINT,
    cod_suel SMALLINT,
    cod_tran SMALLINT,
    cod_cesa SMALLINT,
    PRIMARY KEY (cod_empr)
);

-- tip_conc: 'I' earning, 'D' deduction.
CREATE TABLE nm_conce (
    cod_empr SMALLINT NOT NULL,
    cod_conc SMALLINT NOT NULL,
    tip_conc VARCHAR(1) NOT NULL,
    nom_conc VARCHAR(40) NOT NULL,
    PRIMARY KEY (cod_empr, cod_conc)
);

-- Pre-payroll lines (not yet accumulated). act_esta 'T' marks a simulation. obs_erva is never
-- null: "not like" on a null observation would drop the line from every report.
CREATE TABLE nm_preno (
    cod_empr SMALLINT NOT NULL,
    nro_regi INTEGER NOT NULL,
    cod_empl DOUBLE PRECISION NOT NULL,
    nro_cont VARCHAR(12) NOT NULL,
    tip_nomi VARCHAR(1) NOT NULL,
    cod_conc SMALLINT NOT NULL,
    num_dias SMALLINT NOT NULL DEFAULT 0,
    fec_acum DATE NOT NULL,
    fec_fina DATE,
    val_acum DOUBLE PRECISION NOT NULL DEFAULT 0,
    can_acum DOUBLE PRECISION NOT NULL DEFAULT 0,
    act_esta VARCHAR(1) NOT NULL DEFAULT 'A',
    obs_erva VARCHAR(80) NOT NULL DEFAULT '',
    PRIMARY KEY (cod_empr, nro_regi)
);
CREATE INDEX nm_preno_fecha ON nm_preno (cod_empr, fec_acum);
CREATE INDEX nm_preno_contr ON nm_preno (cod_empr, cod_empl, nro_cont, tip_nomi, act_esta);

-- Accumulated payroll lines (closed payrolls); same layout as nm_preno.
CREATE TABLE nm_acumu (
    cod_empr SMALLINT NOT NULL,
    nro_regi INTEGER NOT NULL,
    cod_empl DOUBLE PRECISION NOT NULL,
    nro_cont VARCHAR(12) NOT NULL,
    tip_nomi VARCHAR(1) NOT NULL,
    cod_conc SMALLINT NOT NULL,
    num_dias SMALLINT NOT NULL DEFAULT 0,
    fec_acum DATE NOT NULL,
    fec_fina DATE,
    val_acum DOUBLE PRECISION NOT NULL DEFAULT 0,
    can_acum DOUBLE PRECISION NOT NULL DEFAULT 0,
    act_esta VARCHAR(1) NOT NULL DEFAULT 'A',
    obs_erva VARCHAR(80) NOT NULL DEFAULT '',
    PRIMARY KEY (cod_empr, nro_regi)
);
CREATE INDEX nm_acumu_fecha ON nm_acumu (cod_empr, fec_acum);
CREATE INDEX nm_acumu_contr ON nm_acumu (cod_empr, cod_empl, nro_cont);

-- Severance book. tip_cesa: 'D' definitive settlement, 'F' year end, 'P' partial;
-- tip_regi: 'C' accrued in the settlement, 'T' transferred to the severance fund.
CREATE TABLE nm_cesan (
    cod_empr SMALLINT NOT NULL,
    rmt_cesa INTEGER NOT NULL,
    cod_empl DOUBLE PRECISION NOT NULL,
    nro_cont VARCHAR(12) NOT NULL,
    sec_empl SMALLINT,
    per_liqu SMALLINT,
    nro_reso VARCHAR(12),
    fec_reso DATE,
    fec_desd DATE,
    fec_hast DATE,
    dia_trab DOUBLE PRECISION,
    dia_notr DOUBLE PRECISION,
    fec_cesa DATE NOT NULL,
    fec_inte DATE,
    sue_basi DOUBLE PRECISION,
    sal_vari DOUBLE PRECISION,
    bas_liqu DOUBLE PRECISION,
    val_cesa DOUBLE PRECISION,
    val_inte DOUBLE PRECISION,
    por_inte DOUBLE PRECISION,
    val_pces DOUBLE PRECISION,
    val_pint DOUBLE PRECISION,
    val_cuot DOUBLE PRECISION,
    val_tota DOUBLE PRECISION,
    val_paga DOUBLE PRECISION,
    val_sces DOUBLE PRECISION,
    val_sint DOUBLE PRECISION,
    val_sald DOUBLE PRECISION,
    tip_cesa VARCHAR(1) NOT NULL,
    tip_regi VARCHAR(1),
    nro_auto VARCHAR(10),
    fec_auto DATE,
    cod_mces VARCHAR(1),
    cod_enti SMALLINT,
    cod_sucu SMALLINT,
    num_cheq VARCHAR(12),
    act_usua VARCHAR(8),
    act_hora TIMESTAMP,
    act_esta VARCHAR(1),
    cod_terc DOUBLE PRECISION,
    PRIMARY KEY (cod_empr, cod_empl, nro_cont, rmt_cesa)
);
CREATE INDEX nm_cesan_fecha ON nm_cesan (cod_empr, cod_empl, nro_cont, fec_cesa);

-- Service-bonus book; tip_lpri 'D' marks the definitive settlement.
CREATE TABLE nm_prima (
    cod_empr SMALLINT NOT NULL,
    cod_empl DOUBLE PRECISION NOT NULL,
    nro_cont VARCHAR(12) NOT NULL,
    rmt_prim INTEGER NOT NULL,
    tip_lpri VARCHAR(1) NOT NULL,
    fec_pago DATE NOT NULL,
    fec_desd DATE,
    fec_hast DATE,
    dia_labo DOUBLE PRECISION,
    bas_liqu DOUBLE PRECISION,
    val_prim DOUBLE PRECISION,
    cod_conc SMALLINT,
    PRIMARY KEY (cod_empr, cod_empl, nro_cont, rmt_prim)
);
CREATE INDEX nm_prima_pago ON nm_prima (cod_empr, cod_empl, nro_cont, fec_pago);

-- Vacation book: accrual period, base (last salary plus variable average) and days paid.
CREATE TABLE nm_vacac (
    cod_empr SMALLINT NOT NULL,
    cod_empl DOUBLE PRECISION NOT NULL,
    nro_cont VARCHAR(12) NOT NULL,
    rmt_vaca INTEGER NOT NULL,
    fec_pago DATE NOT NULL,
    fec_cau1 DATE,
    fec_cau2 DATE,
    ult_suel DOUBLE PRECISION,
    pro_vari DOUBLE PRECISION,
    dia_vaca DOUBLE PRECISION,
    val_vaca DOUBLE PRECISION,
    PRIMARY KEY (cod_empr, cod_empl, nro_cont, rmt_vaca)
);
CREATE INDEX nm_vacac_pago ON nm_vacac (cod_empr, cod_empl, nro_cont, fec_pago);

-- Accounts of a contract; tip_enti 'BAN' a bank account, 'FCE' the severance fund.
CREATE TABLE nm_cuent (
    cod_empr SMALLINT NOT NULL,
    cod_empl DOUBLE PRECISION NOT NULL,
    nro_cont VARCHAR(12) NOT NULL,
    tip_enti VARCHAR(3) NOT NULL,
    nro_cuen CHAR(20) NOT NULL,
    cod_enti SMALLINT,
    PRIMARY KEY (cod_empr, cod_empl, nro_cont, tip_enti, nro_cuen)
);

-- Absences; tip_ause 'L' unpaid leave and 'S' suspension count as days not worked.
CREATE TABLE nm_ausen (
    cod_empr SMALLINT NOT NULL,
    cod_empl DOUBLE PRECISION NOT NULL,
    nro_cont VARCHAR(12) NOT NULL,
    fec_inic DATE NOT NULL,
    fec_fina DATE,
    tip_ause VARCHAR(1) NOT NULL,
    PRIMARY KEY (cod_empr, cod_empl, nro_cont, fec_inic)
);
